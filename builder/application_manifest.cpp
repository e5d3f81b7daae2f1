// The application manifest's XML, from the package's version, execution level and visual styles.
#include "application_manifest.h"

std::string ApplicationManifest(const Package& p) {
    std::string version;
    for (int i = 0; i < 4; ++i) version += (i ? "." : "") + std::to_string(p.versionParts[i]);
    // Written without indentation or comments: every byte of it is in every installer.
    // Every element in the form Windows documents: a namespace Windows does not know for an
    // element, or one declared twice on an element (which restarts Windows XP SP2), makes the
    // whole manifest invalid, and then the installer does not start at all.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\" "
        "xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "<assemblyIdentity type=\"win32\" name=\"mkinstaller.Setup\" version=\"" + version +
        "\" processorArchitecture=\"x86\"/>\n"
        // Without it Windows guesses from the name whether this is an installer: Setup.exe is
        // elevated, a renamed copy is not and its writes under Program Files are redirected to
        // the VirtualStore.
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "<security>\n"
        "<requestedPrivileges>\n"
        "<requestedExecutionLevel level=\"" + p.executionLevel + "\" uiAccess=\"false\"/>\n"
        "</requestedPrivileges>\n"
        "</security>\n"
        "</trustInfo>\n"
        // Without it the Program Compatibility Assistant asks after every install whether the
        // program installed correctly.
        "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
        "<application>\n"
        // Windows Vista, 7, 8, 8.1, and 10 and 11, in this order.
        "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>\n"
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
        "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
        "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
        "</application>\n"
        "</compatibility>\n"
        // Dialogs laid out in dialog units scale with the system font; without it Windows
        // stretches a bitmap of them, blurred, above 100 %.
        "<asmv3:application>\n"
        "<asmv3:windowsSettings>\n"
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>\n"
        "</asmv3:windowsSettings>\n"
        "</asmv3:application>\n";
    // The common controls 6 draw the dialogs in the system's visual style rather than as
    // Windows 95 did.
    if (p.visualStyles)
        xml +=
            "<dependency>\n"
            "<dependentAssembly>\n"
            "<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
            "processorArchitecture=\"x86\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
            "</dependentAssembly>\n"
            "</dependency>\n";
    return xml + "</assembly>\n";
}

// Orvanta.exe, the sample package's main program: a window that names the product and shows Orvanta.jpg.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

// Shows one picture in one window. WinMain starts COM, loads the picture into this variable,
// creates the window and pumps messages until it closes; ViewerProc reads the variable at each
// paint. A null here means no picture could be loaded, and the window then paints its line of text
// alone.
static IPicture* g_picture = nullptr;

// The picture beside the program, decoded by the system where it can; none otherwise.
static IPicture* LoadPictureBesideProgram() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length equal to the buffer's size means the path was cut.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    wchar_t* slash = path + length;
    while (slash > path && slash[-1] != L'\\') --slash;
    const wchar_t name[] = L"Orvanta.jpg";
    // The name counts 12 units with its terminator, so at most 248 may stand before it.
    if ((slash - path) + sizeof name / sizeof name[0] > MAX_PATH) return nullptr;
    for (unsigned i = 0; i < sizeof name / sizeof name[0]; ++i) slash[i] = name[i];
    IPicture* picture = nullptr;
    if (FAILED(OleLoadPicturePath(path, nullptr, 0, 0, IID_IPicture, (void**)&picture)))
        return nullptr;
    return picture;
}

static LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        RECT line = {10, 10, client.right - 10, 40};
        DrawTextW(dc, L"Orvanta — просмотр изображений", -1, &line, DT_LEFT | DT_SINGLELINE);
        if (g_picture) {
            OLE_XSIZE_HIMETRIC width = 0;
            OLE_YSIZE_HIMETRIC height = 0;
            g_picture->get_Width(&width);
            g_picture->get_Height(&height);
            // The source height is negative because HIMETRIC pictures run upwards from the bottom.
            // A client area of 340 by 260 gets 320 by 210 pixels at (10, 40), which leaves a
            // margin of 10.
            g_picture->Render(dc, 10, 40, client.right - 20, client.bottom - 50, 0, height, width,
                              -height, nullptr);
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    CoInitialize(nullptr);
    g_picture = LoadPictureBesideProgram();
    WNDCLASSW viewer = {};
    viewer.lpfnWndProc = ViewerProc;
    viewer.hInstance = instance;
    viewer.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewer.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    viewer.lpszClassName = L"OrvantaViewer";
    RegisterClassW(&viewer);
    HWND window = CreateWindowW(L"OrvantaViewer", L"Orvanta", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 360, 300, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    // Stops on WM_QUIT (0) and on an error (-1) alike.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Released before CoUninitialize, while COM is still up.
    if (g_picture) g_picture->Release();
    CoUninitialize();
    return 0;
}

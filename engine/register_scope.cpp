// Where a registered package keeps its entries: its own file, so the uninstaller links it without the installer's writing of them.
#include "register.h"

#include "ids.h"
#include "setup_state.h"

bool RegistersPerUser() {
    SetupChar flag[SETUP_FLAG_CAPACITY];
    return LoadText(IDS_REGISTER_USER_FALLBACK, flag, CountOf(flag)) != 0;
}

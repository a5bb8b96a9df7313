#include "shell/ShellResources.h"

#include <QtGlobal>

// Outside any namespace: Q_INIT_RESOURCE declares the registration function where it stands.
static bool RegisterShellResources()
{
    Q_INIT_RESOURCE(kespcad);
    return true;
}

void InitShellResources()
{
    static const bool done = RegisterShellResources();
    (void)done;
}

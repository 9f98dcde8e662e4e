// The application object: start-up of the update program.
#pragma once
#include "framework/framework.h"

class CTovrinApp : public CWinApp {
public:
    BOOL InitInstance() override;
    // A switch that was refused (logged) or /? (shown, unless unattended): ends start-up.
    BOOL EndAtSwitches();
    // Saves the framework's settings and returns ProgramExitCode.
    int ExitInstance() override;
};

// Start-up of the update program.
#include <windows.h>

#include "app/plan.h"
#include "app/tovrin_view.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    SourceDir = FormSourceDir(ProgramPath());
    CTovrinView view;
    return view.ReadPlan() == 1 ? 0 : 1;
}

#include "app/tovrin_doc.h"

IMPLEMENT_DYNCREATE(CTovrinDoc)

// The document: carries no data; everything lives in the view.
#pragma once
#include "framework/framework.h"

class CTovrinDoc : public CDocument {
    DECLARE_DYNCREATE(CTovrinDoc)
};

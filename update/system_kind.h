// The kind of installed system the update run identified, the number a START archive's name gets.
#pragma once

constexpr int kNoSystemKind = -1;     // not identified: the update does not apply
constexpr int kMakerOneKind = 0;      // a dremola1.ini system whose MAKER is 1 (or not set)
constexpr int kOtherMakerKind = 99;   // a dremola1.ini system of any other MAKER
constexpr int kFirstTitleKind = 1;    // 1-15: position of the first title keyword in TITLE
constexpr int kLastTitleKind = 15;

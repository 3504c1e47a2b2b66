// The registry's constant tables: the 32-bit image layout of the 81 persistent classes, their
// pointer members (names in declaration order and what each points to) and their persistent bases
// and embedded members. Class indices are fixed: a row's position is the class's index, which
// files and type tests rely on. Keep the four tables in step: ptrInd and firstMember are the
// running sums of numPtr and of the member entries.
#include "persistence/zzclass.h"

// clang-format off
// name, start, size, numPtr, selfIndex, propIndex, stampIndex, arrayStart, ptrInd, firstMember,
// template1, template2, vptrSize
constinit ZZclassRec ZZclassTable[kZZnumClasses + 1] = {
    /*  0 */ {"DVLclObjSortedCol", 4, 8, 1, -1, -1, -1, -1, 0, 0, nullptr, nullptr, 4},
    /*  1 */ {"DVLclObjPtr", 0, 8, 1, -1, -1, -1, -1, 1, 0, nullptr, nullptr, 0},
    /*  2 */ {"DVLclObjMngr", 0, 12, 1, -1, -1, -1, 0, 2, 0, nullptr, nullptr, 0},
    /*  3 */ {"DVLclEdge", 40, 56, 4, -1, -1, -1, -1, 3, 0, nullptr, nullptr, 4},
    /*  4 */ {"DVLclNode", 40, 48, 1, -1, -1, -1, -1, 7, 1, nullptr, nullptr, 0},
    /*  5 */ {"DVLclObj", 4, 40, 3, -1, -1, -1, -1, 8, 2, nullptr, nullptr, 4},
    /*  6 */ {"DVShpAddr", 0, 12, 1, -1, -1, -1, -1, 11, 3, nullptr, nullptr, 0},
    /*  7 */ {"DVTimer", 4, 32, 1, -1, -1, -1, -1, 12, 3, nullptr, nullptr, 4},
    /*  8 */ {"DVStringOnList", 0, 8, 1, -1, -1, -1, -1, 13, 3, nullptr, nullptr, 0},
    /*  9 */ {"DVPixManager", 0, 4, 1, -1, -1, -1, -1, 14, 3, nullptr, nullptr, 0},
    /* 10 */ {"DVPixResource", 0, 16, 2, -1, -1, -1, -1, 15, 3, nullptr, nullptr, 0},
    /* 11 */ {"DVPixmap", 0, 8, 0, -1, -1, -1, -1, 17, 4, nullptr, nullptr, 0},
    /* 12 */ {"DVText", 0, 8, 1, -1, -1, -1, -1, 17, 4, nullptr, nullptr, 0},
    /* 13 */ {"DVTextBlkLine", 8, 12, 1, -1, -1, -1, -1, 18, 4, nullptr, nullptr, 4},
    /* 14 */ {"DVTextLine", 4, 8, 1, -1, -1, -1, -1, 19, 5, nullptr, nullptr, 4},
    /* 15 */ {"DVDrawingSpec", 0, 36, 0, -1, -1, -1, -1, 20, 5, nullptr, nullptr, 0},
    /* 16 */ {"DVEventHandler", 4, 28, 3, -1, -1, -1, -1, 20, 5, nullptr, nullptr, 4},
    /* 17 */ {"DVRsrcMngr", 0, 4, 1, -1, -1, -1, 0, 23, 5, nullptr, nullptr, 0},
    /* 18 */ {"DVObjRecData", 20, 32, 2, -1, -1, -1, -1, 24, 5, nullptr, nullptr, 4},
    /* 19 */ {"DVDBManager", 0, 8, 1, -1, -1, -1, -1, 26, 5, nullptr, nullptr, 0},
    /* 20 */ {"DVDBEnv", 4, 8, 1, -1, -1, -1, -1, 27, 5, nullptr, nullptr, 4},
    /* 21 */ {"DVTextTool", 0, 4, 1, -1, -1, -1, -1, 28, 5, nullptr, nullptr, 0},
    /* 22 */ {"DVTextToolData", 0, 28, 0, -1, -1, -1, -1, 29, 5, nullptr, nullptr, 0},
    /* 23 */ {"DVSolidTool", 0, 4, 1, -1, -1, -1, -1, 29, 5, nullptr, nullptr, 0},
    /* 24 */ {"DVSolidToolData", 0, 32, 0, -1, -1, -1, -1, 30, 5, nullptr, nullptr, 0},
    /* 25 */ {"DVLineTool", 0, 4, 1, -1, -1, -1, -1, 30, 5, nullptr, nullptr, 0},
    /* 26 */ {"DVLineToolData", 0, 24, 0, -1, -1, -1, -1, 31, 5, nullptr, nullptr, 0},
    /* 27 */ {"DVWRect", 0, 16, 0, -1, -1, -1, -1, 31, 5, nullptr, nullptr, 0},
    /* 28 */ {"DVWPoint", 0, 8, 0, -1, -1, -1, -1, 31, 5, nullptr, nullptr, 0},
    /* 29 */ {"DVIndexedCol", 4, 32, 1, -1, -1, -1, -1, 31, 5, nullptr, nullptr, 4},
    /* 30 */ {"DVItemOnCol", 4, 20, 2, -1, -1, -1, -1, 32, 5, nullptr, nullptr, 4},
    /* 31 */ {"DVFstPgonShape", 0, 64, 0, -1, -1, -1, -1, 34, 5, nullptr, nullptr, 4},
    /* 32 */ {"DVEdge", 4, 20, 4, -1, -1, -1, -1, 34, 6, nullptr, nullptr, 4},
    /* 33 */ {"DVNode", 4, 8, 1, -1, -1, -1, -1, 38, 6, nullptr, nullptr, 4},
    /* 34 */ {"DVCompoundShape", 0, 100, 0, -1, -1, -1, -1, 39, 6, nullptr, nullptr, 4},
    /* 35 */ {"DVPolygonShape", 0, 72, 0, -1, -1, -1, -1, 39, 10, nullptr, nullptr, 4},
    /* 36 */ {"DVPolyLineShape", 0, 72, 0, -1, -1, -1, -1, 39, 12, nullptr, nullptr, 4},
    /* 37 */ {"DVPolyPntShape", 44, 68, 1, -1, -1, -1, -1, 39, 14, nullptr, nullptr, 4},
    /* 38 */ {"DVWPointOnList", 8, 12, 1, -1, -1, -1, -1, 40, 16, nullptr, nullptr, 0},
    /* 39 */ {"DVLineShape", 0, 68, 0, -1, -1, -1, -1, 41, 17, nullptr, nullptr, 4},
    /* 40 */ {"DVPixShape", 0, 84, 0, -1, -1, -1, -1, 41, 21, nullptr, nullptr, 4},
    /* 41 */ {"DVLabel", 0, 96, 0, -1, -1, -1, -1, 41, 24, nullptr, nullptr, 4},
    /* 42 */ {"DVTextShape", 0, 96, 0, -1, -1, -1, -1, 41, 25, nullptr, nullptr, 4},
    /* 43 */ {"DVArcShape", 0, 80, 0, -1, -1, -1, -1, 41, 29, nullptr, nullptr, 4},
    /* 44 */ {"DVPieShape", 0, 80, 0, -1, -1, -1, -1, 41, 30, nullptr, nullptr, 4},
    /* 45 */ {"DVCircleShape", 0, 64, 0, -1, -1, -1, -1, 41, 31, nullptr, nullptr, 4},
    /* 46 */ {"DVOvalShape", 0, 64, 0, -1, -1, -1, -1, 41, 32, nullptr, nullptr, 4},
    /* 47 */ {"DVRoundRectShape", 0, 72, 0, -1, -1, -1, -1, 41, 33, nullptr, nullptr, 4},
    /* 48 */ {"DVSquareShape", 0, 64, 0, -1, -1, -1, -1, 41, 34, nullptr, nullptr, 4},
    /* 49 */ {"DVRectShape", 0, 64, 0, -1, -1, -1, -1, 41, 35, nullptr, nullptr, 4},
    /* 50 */ {"DVSldRectShape", 0, 64, 0, -1, -1, -1, -1, 41, 36, nullptr, nullptr, 4},
    /* 51 */ {"DVAbsRectShape", 0, 60, 0, -1, -1, -1, -1, 41, 38, nullptr, nullptr, 4},
    /* 52 */ {"DVShapeCollection", 0, 24, 1, -1, -1, -1, -1, 41, 40, nullptr, nullptr, 0},
    /* 53 */ {"DVShapeArray", 0, 4, 1, -1, -1, -1, 0, 42, 40, nullptr, nullptr, 0},
    /* 54 */ {"DVShape", 4, 44, 6, -1, -1, -1, -1, 43, 40, nullptr, nullptr, 4},
    /* 55 */ {"DVDrawCanvas", 152, 164, 1, -1, -1, -1, -1, 49, 40, nullptr, nullptr, 4},
    /* 56 */ {"DVZoomWindow", 152, 360, 1, -1, -1, -1, -1, 50, 40, nullptr, nullptr, 4},
    /* 57 */ {"DVPaletteItem", 84, 100, 1, -1, -1, -1, -1, 51, 42, nullptr, nullptr, 4},
    /* 58 */ {"DVTpLvlPaletteWindow", 220, 240, 2, -1, -1, -1, -1, 52, 43, nullptr, nullptr, 4},
    /* 59 */ {"DVPltMouseEvent", 0, 24, 2, -1, -1, -1, -1, 54, 44, nullptr, nullptr, 0},
    /* 60 */ {"DVPaletteWindow", 156, 220, 2, -1, -1, -1, -1, 56, 44, nullptr, nullptr, 4},
    /* 61 */ {"DVListBox", 0, 212, 0, -1, -1, -1, -1, 58, 45, nullptr, nullptr, 4},
    /* 62 */ {"DVBchNoteShp", 0, 80, 0, -1, -1, -1, -1, 58, 46, nullptr, nullptr, 4},
    /* 63 */ {"DVBchCompartment", 0, 96, 0, -1, -1, -1, -1, 58, 49, nullptr, nullptr, 4},
    /* 64 */ {"DVBchPropShp", 0, 68, 0, -1, -1, -1, -1, 58, 50, nullptr, nullptr, 4},
    /* 65 */ {"DVBchDataFlowShp", 0, 72, 0, -1, -1, -1, -1, 58, 51, nullptr, nullptr, 4},
    /* 66 */ {"DVBchMsgShp", 0, 72, 0, -1, -1, -1, -1, 58, 52, nullptr, nullptr, 4},
    /* 67 */ {"DVBchSelfLinkShp", 0, 104, 0, -1, -1, -1, -1, 58, 53, nullptr, nullptr, 4},
    /* 68 */ {"DVBchLinkShp", 0, 92, 0, -1, -1, -1, -1, 58, 57, nullptr, nullptr, 4},
    /* 69 */ {"DVBchObjShp", 0, 84, 0, -1, -1, -1, -1, 58, 59, nullptr, nullptr, 4},
    /* 70 */ {"DVBchCatShp", 0, 84, 0, -1, -1, -1, -1, 58, 62, nullptr, nullptr, 4},
    /* 71 */ {"DVBchCatSpec", 0, 64, 0, -1, -1, -1, -1, 58, 64, nullptr, nullptr, 4},
    /* 72 */ {"DVBchClsRelShp", 0, 104, 0, -1, -1, -1, -1, 58, 66, nullptr, nullptr, 4},
    /* 73 */ {"DVBchClsRelSpec", 0, 148, 0, -1, -1, -1, -1, 58, 68, nullptr, nullptr, 4},
    /* 74 */ {"DVBchClsShp", 0, 104, 0, -1, -1, -1, -1, 58, 79, nullptr, nullptr, 4},
    /* 75 */ {"DVBchClsSortedCol", 0, 8, 0, -1, -1, -1, -1, 58, 83, nullptr, nullptr, 4},
    /* 76 */ {"DVBchClsSpec", 0, 148, 0, -1, -1, -1, -1, 58, 84, nullptr, nullptr, 4},
    /* 77 */ {"DVBchClsOpCol", 0, 8, 1, -1, -1, -1, -1, 58, 95, nullptr, nullptr, 0},
    /* 78 */ {"DVBchClsOp", 0, 68, 1, -1, -1, -1, -1, 59, 95, nullptr, nullptr, 0},
    /* 79 */ {"DVBchClsAttrCol", 0, 8, 1, -1, -1, -1, -1, 60, 101, nullptr, nullptr, 0},
    /* 80 */ {"DVBchClsAttr", 0, 68, 1, -1, -1, -1, -1, 61, 101, nullptr, nullptr, 0},
    {"ZZendMark", -1, -1, -1, -1, -1, -1, -1, 62, 107, nullptr, nullptr, 0},
};

// Names are grouped by class: class c owns rows ptrInd to ptrInd + numPtr - 1, and
// ZZptrTargetTable uses the same rows. Example: class 3 has ptrInd 3 and numPtr 4, so rows 3 to 6
// name its pointers and their targets are classes 3, 3, 4 and 4. The end-mark row's ptrInd, 62,
// equals the number of rows here.
const char* const ZZptrNameTable[kZZnumPtrs] = {
    "aZZcDVLclObjSortedColOrg[1",
    "aZZsDVLclObjSortedColOrg[1",
    "AZZaDVLclObjHashTbl[1",
    "aZZsDVLclGraph[1",
    "aZZrDVLclGraph[1",
    "aZZyDVLclGraph[1",
    "aZZxDVLclGraph[1",
    "aZZeDVLclGraph[1",
    "aZZfDVLclObj2HashTbl[1",
    "aZZfDVLclObjHashTbl[1",
    "aZZcDVShpAddrCol[1",
    "aZZsDVShpAddrCol[1",
    "aZZfDVTimerList[1",
    "aZZfDVStringQ[1",
    "aZZcDVPixCol[1",
    "aZZbDVPixCol[1",
    "aZZfDVPixCol[1",
    "aZZcDVTextLineCol[1",
    "aZZsDVTextLineCol[1",
    "aZZnDVTextLineBuf[1",
    "aZZsDVEhTree[1",
    "aZZcDVEhTree[1",
    "aZZpDVEhTree[1",
    "AZZaDVRsrcHashTbl[1",
    "aZZfDVRsrc2HashTbl[1",
    "aZZfDVRsrcHashTbl[1",
    "aZZcDVDBEnvCol[1",
    "aZZsDVDBEnvCol[1",
    "aZZfDVTxtTlData[1",
    "aZZfDVSldTlData[1",
    "aZZfDVLnTlData[1",
    "aZZcDVIndexedCollect[1",
    "aZZbDVIndexedCollect[1",
    "aZZfDVIndexedCollect[1",
    "aZZsDVGraph[1",
    "aZZrDVGraph[1",
    "aZZyDVGraph[1",
    "aZZxDVGraph[1",
    "aZZeDVGraph[1",
    "aZZcDVPolyPntList[1",
    "aZZsDVPolyPntList[1",
    "aZZcDVShapeCollectionOrg[1",
    "AZZaDVShpArr[1",
    "aZZfDVShapeCollectionOrg[1",
    "aZZbDVShapeCollectionOrg[1",
    "aZZsDVShpTree[1",
    "aZZcDVShpTree[1",
    "aZZpDVShapeCollectionOrg[1",
    "aZZpDVShpTree[1",
    "aZZbDVZoomLink[1",
    "aZZfDVZoomLink[1",
    "aZZfDVPltItemCol[1",
    "aZZcDVPltCol[1",
    "aZZcDVPltEvntQ[1",
    "aZZbDVPltEvntQ[1",
    "aZZfDVPltEvntQ[1",
    "aZZbDVPltCol[1",
    "aZZfDVPltCol[1",
    "aZZcDVBchClsOps[1",
    "aZZsDVBchClsOps[1",
    "aZZcDVBchClsAttrs[1",
    "aZZsDVBchClsAttrs[1",
};

// A class index, -4 an array header, -1 a text.
const int32_t ZZptrTargetTable[kZZnumPtrs] = {
    1, // aZZcDVLclObjSortedColOrg[1
    1, // aZZsDVLclObjSortedColOrg[1
    -4, // AZZaDVLclObjHashTbl[1
    3, // aZZsDVLclGraph[1
    3, // aZZrDVLclGraph[1
    4, // aZZyDVLclGraph[1
    4, // aZZxDVLclGraph[1
    3, // aZZeDVLclGraph[1
    2, // aZZfDVLclObj2HashTbl[1
    5, // aZZfDVLclObjHashTbl[1
    6, // aZZcDVShpAddrCol[1
    6, // aZZsDVShpAddrCol[1
    7, // aZZfDVTimerList[1
    8, // aZZfDVStringQ[1
    10, // aZZcDVPixCol[1
    10, // aZZbDVPixCol[1
    10, // aZZfDVPixCol[1
    13, // aZZcDVTextLineCol[1
    13, // aZZsDVTextLineCol[1
    -1, // aZZnDVTextLineBuf[1
    16, // aZZsDVEhTree[1
    16, // aZZcDVEhTree[1
    16, // aZZpDVEhTree[1
    -4, // AZZaDVRsrcHashTbl[1
    17, // aZZfDVRsrc2HashTbl[1
    18, // aZZfDVRsrcHashTbl[1
    20, // aZZcDVDBEnvCol[1
    20, // aZZsDVDBEnvCol[1
    22, // aZZfDVTxtTlData[1
    24, // aZZfDVSldTlData[1
    26, // aZZfDVLnTlData[1
    30, // aZZcDVIndexedCollect[1
    30, // aZZbDVIndexedCollect[1
    30, // aZZfDVIndexedCollect[1
    32, // aZZsDVGraph[1
    32, // aZZrDVGraph[1
    33, // aZZyDVGraph[1
    33, // aZZxDVGraph[1
    32, // aZZeDVGraph[1
    38, // aZZcDVPolyPntList[1
    38, // aZZsDVPolyPntList[1
    54, // aZZcDVShapeCollectionOrg[1
    -4, // AZZaDVShpArr[1
    54, // aZZfDVShapeCollectionOrg[1
    54, // aZZbDVShapeCollectionOrg[1
    54, // aZZsDVShpTree[1
    54, // aZZcDVShpTree[1
    52, // aZZpDVShapeCollectionOrg[1
    54, // aZZpDVShpTree[1
    56, // aZZbDVZoomLink[1
    55, // aZZfDVZoomLink[1
    52, // aZZfDVPltItemCol[1
    60, // aZZcDVPltCol[1
    59, // aZZcDVPltEvntQ[1
    59, // aZZbDVPltEvntQ[1
    59, // aZZfDVPltEvntQ[1
    60, // aZZbDVPltCol[1
    60, // aZZfDVPltCol[1
    78, // aZZcDVBchClsOps[1
    78, // aZZsDVBchClsOps[1
    80, // aZZcDVBchClsAttrs[1
    80, // aZZsDVBchClsAttrs[1
};

// class, offset of the part's pointer block in the container, count, name
const ZZmemberRec ZZmemberTable[kZZnumMembers + 1] = {
    {5, 4, 0, "ZZinherit"},
    {5, 4, 0, "ZZinherit"},
    {12, 32, 1, "Name"},
    {11, 8, 1, "Pixmap"},
    {14, 4, 0, "ZZinherit"},
    {50, 0, 0, "ZZinherit"},
    {54, 4, 0, "ZZinherit"},
    {27, 44, 1, "DrawRect"},
    {27, 60, 1, "InvalidateRect"},
    {52, 76, 1, "ShpCol"},
    {37, 44, 0, "ZZinherit"},
    {23, 68, 1, "SldTl"},
    {37, 44, 0, "ZZinherit"},
    {25, 68, 1, "LnTl"},
    {54, 4, 0, "ZZinherit"},
    {27, 52, 1, "DrawRect"},
    {28, 0, 0, "ZZinherit"},
    {54, 4, 0, "ZZinherit"},
    {25, 44, 1, "LnTl"},
    {28, 48, 1, "Origin"},
    {28, 56, 1, "End"},
    {51, 0, 0, "ZZinherit"},
    {11, 60, 1, "Pixmap"},
    {28, 68, 1, "Location"},
    {42, 0, 0, "ZZinherit"},
    {51, 0, 0, "ZZinherit"},
    {12, 60, 1, "Txt"},
    {21, 68, 1, "TxtTl"},
    {28, 72, 1, "Location"},
    {44, 0, 0, "ZZinherit"},
    {46, 0, 0, "ZZinherit"},
    {46, 0, 0, "ZZinherit"},
    {50, 0, 0, "ZZinherit"},
    {50, 0, 0, "ZZinherit"},
    {49, 0, 0, "ZZinherit"},
    {50, 0, 0, "ZZinherit"},
    {51, 0, 0, "ZZinherit"},
    {23, 60, 1, "SldTl"},
    {54, 4, 0, "ZZinherit"},
    {27, 44, 1, "MathRect"},
    {42, 156, 1, "Display"},
    {40, 252, 1, "ZoomPix"},
    {40, 0, 0, "ZZinherit"},
    {60, 156, 0, "ZZinherit"},
    {7, 176, 1, "PltTimer"},
    {29, 156, 0, "ZZinherit"},
    {31, 0, 0, "ZZinherit"},
    {28, 64, 1, "Origin"},
    {28, 72, 1, "End"},
    {41, 0, 0, "ZZinherit"},
    {31, 0, 0, "ZZinherit"},
    {39, 0, 0, "ZZinherit"},
    {39, 0, 0, "ZZinherit"},
    {32, 4, 0, "ZZinherit"},
    {46, 20, 0, "ZZinherit"},
    {28, 88, 1, "StartPt"},
    {28, 96, 1, "StopPt"},
    {32, 4, 0, "ZZinherit"},
    {39, 20, 0, "ZZinherit"},
    {33, 4, 0, "ZZinherit"},
    {31, 8, 0, "ZZinherit"},
    {12, 72, 1, "Def"},
    {33, 4, 0, "ZZinherit"},
    {49, 8, 0, "ZZinherit"},
    {4, 40, 0, "ZZinherit"},
    {12, 52, 1, "Def"},
    {32, 4, 0, "ZZinherit"},
    {39, 20, 0, "ZZinherit"},
    {3, 40, 0, "ZZinherit"},
    {12, 60, 1, "Def"},
    {14, 72, 1, "SrcCard"},
    {14, 80, 1, "TrgCard"},
    {14, 88, 1, "SrcRoles"},
    {14, 96, 1, "TrgRoles"},
    {14, 104, 1, "SrcKey"},
    {14, 112, 1, "TrgKey"},
    {14, 120, 1, "SrcCons"},
    {14, 128, 1, "TrgCons"},
    {14, 144, 1, "UserImplementation"},
    {33, 4, 0, "ZZinherit"},
    {31, 8, 0, "ZZinherit"},
    {28, 72, 1, "Origin"},
    {28, 80, 1, "End"},
    {0, 4, 0, "ZZinherit"},
    {4, 40, 0, "ZZinherit"},
    {12, 52, 1, "Def"},
    {12, 60, 1, "Resp"},
    {79, 68, 1, "Attributes"},
    {77, 76, 1, "Operations"},
    {14, 88, 1, "Cons"},
    {14, 96, 1, "Param"},
    {14, 104, 1, "Card"},
    {14, 112, 1, "SpCmpl"},
    {14, 120, 1, "HdrFile"},
    {14, 128, 1, "BodyFile"},
    {14, 8, 1, "Name"},
    {12, 12, 1, "Def"},
    {14, 24, 1, "RetClass"},
    {14, 32, 1, "Args"},
    {14, 40, 1, "Qual"},
    {14, 64, 1, "UserImplementation"},
    {14, 8, 1, "Name"},
    {12, 12, 1, "Def"},
    {14, 24, 1, "Class"},
    {14, 32, 1, "Qual"},
    {14, 44, 1, "DefExpr"},
    {14, 64, 1, "UserImplementation"},
    {-1, -1, -1, "ZZendMark"},
};

// Every class row has selfIndex -1, and the table holds only the end-mark name.
const char* const ZZselfStrTable[1] = {"ZZendMark"};
// clang-format on

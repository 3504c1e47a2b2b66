// Printing a drawing: the pages of a draw document's drawing, in the order, with the overlap and
// the footer that its page specification asks for, into the toolkit's print window; and fitting
// the page size to new paper after a page setup.
//
// One page of the drawing is WorldWidth by WorldHeight world units (1/10000 inch). A page lies
// centred on the paper: its world origin is moved by the centring offsets
//   offH = trunc((paper width in inches * 10000 - WorldWidth) / 2), offV likewise,
// which are negative when the page is larger than the paper (its middle is printed).
#pragma once

#include <cstdint>

#include "platform/toolkit/toolkit.h"

class DVDrawingSpec;
class DVShapeCollection;
class DVWRect;

// What one print run needs; the texts are the footer's.
struct DVDrawingPrintJob {
    PRINT_RCD* Record = nullptr;
    DVDrawingSpec* Spec = nullptr;
    DVShapeCollection* Drawing = nullptr;
    const char* Title = "";
    const char* ProjectPrefix = "";   // "<project> : " for a project document, else empty
    const char* TimeText = "";
};

// A page in printing order: column and row of the drawing's page grid, numbered from 1.
struct DVPrintPage {
    int32_t Column;
    int32_t Row;
    int32_t Number;
};

// The pages in the order the specification asks for (Across: row by row, else column by column).
int32_t DVPrintPageOrder(const DVDrawingSpec& spec, DVPrintPage* out, int32_t max);

// Centring offsets of a page of the specification on paper of the given size in inches.
void DVPrintOffsets(const DVDrawingSpec& spec, double paperWidthInches, double paperHeightInches,
                    int32_t* offH, int32_t* offV);

// The footer line of one page.
void DVPrintFooterText(char* buffer, int size, const char* timeText, const char* projectPrefix,
                       const char* title, int32_t page, int32_t total);

// The current local time as the footer shows it ("%I:%M:%S %p   %x", at most size bytes).
void DVPrintTimeText(char* buffer, int size);

// Prints every page. False when the print record, the specification or the drawing is missing or
// the print window cannot be made (nothing is printed then); a page that the toolkit refuses to
// open or close ends the run early but counts as printed. The drawing's redraw window is the
// print window during the run and is left unset afterwards: the caller gives the drawing its own
// window back and lays it out for it again.
BOOLEAN DVPrintDrawing(const DVDrawingPrintJob& job);

// Fits the specification's page size to paper of w by h inches (the specification's units are
// centimetres when its SpAttr says so): unchanged when it fits, turned when only the turned page
// fits, else cut to the paper in the orientation that keeps more area. Answers 1 when the page
// size changed.
int DVFitPageToPaper(DVDrawingSpec* spec, double w, double h);

// Adds pages across and down until the drawing holds the world rectangle bounds (the shapes' extent)
// from its origin, so that no shape lies beyond its last page and is left out of a printout; the
// drawing never shrinks and grows no further than 100 inches (254 cm) a side, the largest drawing
// the Drawing Size dialog allows. Answers 1 when a count changed.
int DVGrowDrawingToHold(DVDrawingSpec* spec, const DVWRect& bounds);

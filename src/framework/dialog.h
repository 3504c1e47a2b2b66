// Resource dialogs, the two-list order dialog, and the drawing size specification with its dialog
// and the page metrics of a printer.
//
// Life cycle of a dialog: the owner allocates it, sets what it needs and calls Create. The toolkit
// makes the dialog window and sends E_CREATE (OnCreate fills the controls); control events reach
// OnControl; a handler that is done sets close pending; after that event the dispatcher destroys
// the dialog window and, at its E_DESTROY, deletes the handler. A modal dialog does all this
// inside Create: when Create returns the object no longer exists, so results reach the owner only
// through pointers given at construction. When Create answers null no window was made and the
// owner deletes the object.
#pragma once

#include <cstdint>
#include <string>

#include "framework/evnthdlr.h"
#include "persistence/zzcodec.h"
#include "persistence/zzobj.h"
#include "platform/toolkit/toolkit.h"

// A name as the user typed it into a name field (a dialog's, a label's on the canvas, a question's),
// as it is stored: by the one rule of names (Utf8AsName), so that the code and the file names
// made from it hold only what draws. When the rule left characters out of a name that still draws,
// one note tells the user the name as stored and what was left out; told says whether it did.
std::string NameAsTyped(const char* typed, bool* told = nullptr);

class DVDialog : public DVEventHandler {
public:
    DVDialog();
    ~DVDialog() override;

    void SetWindow(WINDOW win) override { win_ = win; }
    WINDOW GetWindow() override { return win_; }
    void SetClosePending(int flag) override { closePending_ = flag ? 1 : 0; }
    int IsClosePending() override { return closePending_; }
    const char* GetName() override { return title_; }

    virtual void AfterCreate() {}
    virtual char* GetTitle(char* buf, int len);

    // Create is both the owner's call that shows the dialog and the entry of its E_CREATE (which
    // arrives inside the toolkit call): called by the owner it answers the dialog window as a
    // number, 0 when the toolkit made none. CreateDialog answers the window itself.
    long Create() override;
    WINDOW CreateDialog();
    void SetTitleText(const char* text);
    void UpdateTitle();

    void SetResourceId(int32_t id) { resourceId_ = id; }
    int32_t GetResourceId() const { return resourceId_; }
    void SetDialogType(WIN_TYPE type) { dialogType_ = type; }
    WIN_TYPE GetDialogType() const { return dialogType_; }
    void SetEventMask(int32_t mask) { eventMask_ = mask; }

protected:
    WINDOW win_ = nullptr;
    WIN_TYPE dialogType_ = WD_MODAL;
    char* title_ = nullptr;
    int32_t resourceId_ = 9050;
    int32_t eventMask_ = -1;
    uint8_t closePending_ = 0;
};

// Moves items between the Old list (4) and the New list (6) with the transfer button (7).
class DVOrderDialog : public DVDialog {
public:
    enum { kOldList = 4, kNewList = 6, kTransferButton = 7 };

    DVOrderDialog();

    virtual void FillOld();
    virtual void Closed(int) {}
    virtual void Transferred(int index);

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;
    void Transfer();
    int GetDirection() const { return direction_; }

protected:
    WINDOW button_ = nullptr;
    WINDOW oldList_ = nullptr;
    WINDOW newList_ = nullptr;
    uint8_t direction_ = 0;   // 0 Old to New, 1 New to Old
};

// ---------------------------------------------------------------------------------------------
// Page metrics and the drawing size

struct DVPageMetrics {
    int32_t hres;     // pixels per inch
    int32_t vres;
    int32_t width;    // page, pixels
    int32_t height;
};

void DefaultPageMetrics(DVPageMetrics* out);
void GetPageMetrics(DVPageMetrics* out, PRINT_RCD* record);
inline double PageWidthInches(const DVPageMetrics& m) { return static_cast<double>(m.width) / m.hres; }
inline double PageHeightInches(const DVPageMetrics& m) { return static_cast<double>(m.height) / m.vres; }

// The drawing's layout as a grid of printer pages (a persistent record of the draw document).
class DVDrawingSpec {
public:
    ZZ_PERSISTENT(DVDrawingSpec, 15)
    ZZ_STATIC_TYPE(DVDrawingSpec)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder&, const DVDrawingSpec*) {}
    static void ZZfields(ZZfieldVisitor& v, DVDrawingSpec& o)
    {
        ZZfieldOf(v, "SpAttr", 0, ZZfmt::U, o.SpAttr);
        ZZfieldOf(v, "PgWidth", 4, ZZfmt::LF, o.PgWidth);
        ZZfieldOf(v, "PgHeight", 12, ZZfmt::LF, o.PgHeight);
        ZZfieldOf(v, "nPgHorz", 20, ZZfmt::LD, o.nPgHorz);
        ZZfieldOf(v, "nPgVert", 24, ZZfmt::LD, o.nPgVert);
        ZZfieldOf(v, "GridSpacing", 28, ZZfmt::LF, o.GridSpacing);
    }
    explicit DVDrawingSpec(ZZregTag) { ZZrecordLayout(this); }

    // SpAttr bits.
    enum : int32_t {
        kCentimetres = 1,
        kAcross = 2,
        kOverlap = 4,
        kFooter = 8,
        kShowPageBreaks = 32,
    };

    int32_t SpAttr;
    double PgWidth;
    double PgHeight;
    int32_t nPgHorz;
    int32_t nPgVert;
    double GridSpacing;

    DVDrawingSpec()
    {
        ZZconstructed(this);
        InitDefault();
    }
    DVDrawingSpec(const DVDrawingSpec& o)
        : SpAttr(o.SpAttr), PgWidth(o.PgWidth), PgHeight(o.PgHeight), nPgHorz(o.nPgHorz),
          nPgVert(o.nPgVert), GridSpacing(o.GridSpacing)
    {
        ZZconstructed(this);
    }
    DVDrawingSpec& operator=(const DVDrawingSpec&) = default;
    ~DVDrawingSpec() { ZZdestructed(this); }
    void InitDefault();
    void InitFromPrinter(PRINT_RCD* record, int32_t attr);
    int32_t WorldWidth() const;
    int32_t WorldHeight() const;
    void ToggleUnits();
    bool InCentimetres() const { return (SpAttr & kCentimetres) != 0; }
};

// The Drawing Size dialog (resource 8007): edits a specification within 100 inches (254 cm).
class DVDrawingSizeDialog : public DVDialog {
public:
    enum {
        kOK = 1, kCancel = 2,
        kPrinterWidth = 8, kPrinterHeight = 9, kWidth = 10, kHeight = 11,
        kAcross = 15, kDown = 16, kInch = 18, kCm = 19,
        kOrderDown = 21, kOrderAcross = 22, kOverlap = 23, kFooter = 24,
    };

    DVDrawingSizeDialog(DVDrawingSpec* spec, PRINT_RCD* record, bool viewOnly, char* changed);

    void SetFields(const DVDrawingSpec& spec);
    void GetFields(DVDrawingSpec* spec);
    void EnableFields(bool enable);
    void CheckField(int id);

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

private:
    DVDrawingSpec* spec_;
    uint8_t viewOnly_;
    char* changed_;
    DVPageMetrics metrics_;
    int16_t pendingWidthRow_ = 0;
    int16_t pendingHeightRow_ = 0;
};

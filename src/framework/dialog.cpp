/*
 * Builds toolkit dialogs and the drawing size settings on them. DVDialog creates its window from a
 * resource through DispatchEvent, and a global pointer lets it recognise its own E_CREATE arriving
 * inside that call. It keeps a heap copy of the title. DVOrderDialog moves the selected items
 * between two lists. Page metrics come from the printer through an escape, or else from a 72 dpi
 * 8.5 by 11 inch default. DVDrawingSpec keeps the page size in inches or centimetres and converts
 * it to world units. DVDrawingSizeDialog shows a spec, clamps each edited field against the 100
 * inch limit and writes the spec back on OK. NameAsTyped stores a typed name by Utf8AsName and
 * tells the user about any characters left out.
 */
#include "framework/dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/quoted.h"
#include "platform/os/utf8.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 8

// ---------------------------------------------------------------------------------------------
// DVDialog

DVDialog::DVDialog() = default;

DVDialog::~DVDialog()
{
    // title_ is either null or a buffer from strdup.
    std::free(title_);
}

char* DVDialog::GetTitle(char* buf, int len)
{
    // Without a window the buffer is returned untouched, so callers fill it beforehand;
    // UpdateTitle fills it with an empty string.
    if (win_ != nullptr && buf != nullptr && len > 0)
        xvt_vobj_get_title(win_, buf, len);
    return buf;
}

namespace {
// The dialog whose toolkit creation is running: its E_CREATE reaches Create as the entry.
DVDialog* gCreatingDialog = nullptr;
}

long DVDialog::Create()
{
    // xvt_dlg_create_res delivers E_CREATE to Create while gCreatingDialog is this dialog, and
    // that call is passed to the handler's own Create instead of making a second window.
    if (gCreatingDialog == this)
        return DVEventHandler::Create();
    return reinterpret_cast<long>(CreateDialog());
}

WINDOW DVDialog::CreateDialog()
{
    // A dialog that already has a window creates nothing and answers null, just as a failed
    // creation does.
    if (win_ != nullptr)
        return nullptr;
    const bool modeless = dialogType_ == WD_MODELESS;
    // The outer value is restored afterwards, so a dialog created during another dialog's creation
    // hands the global back to it.
    DVDialog* outer = gCreatingDialog;
    gCreatingDialog = this;
    WINDOW w = xvt_dlg_create_res(dialogType_, resourceId_, eventMask_, DispatchEvent, this);
    gCreatingDialog = outer;
    // A modal dialog's object is gone here (deleted at its E_DESTROY): touch nothing of it.
    if (w != nullptr && modeless) {
        // The last byte is forced to zero in case the toolkit fills all 129 bytes.
        char title[129] = "";
        xvt_vobj_get_title(w, title, sizeof title);
        title[sizeof title - 1] = '\0';
        SetTitleText(title);
        AfterCreate();
    }
    return w;
}

void DVDialog::SetTitleText(const char* text)
{
    if (text == nullptr)
        return;
    std::free(title_);
    title_ = strdup(text);
}

void DVDialog::UpdateTitle()
{
    // The title is read from the window, copied into title_ and written back, truncated to 511
    // bytes.
    char buf[512] = "";
    GetTitle(buf, sizeof buf);
    buf[sizeof buf - 1] = '\0';
    SetTitleText(buf);
    if (win_ != nullptr)
        xvt_vobj_set_title(win_, buf);
}

// ---------------------------------------------------------------------------------------------
// DVOrderDialog

DVOrderDialog::DVOrderDialog()
{
    resourceId_ = 8008;
}

void DVOrderDialog::FillOld()
{
    char text[32];
    // The Old list gets 100 entries, Item 0 to Item 99, each appended at the end.
    for (int i = 0; i < 100; ++i) {
        snprintf(text, sizeof text, "Item %d", i);
        xvt_list_add(oldList_, -1, text);
    }
}

void DVOrderDialog::Transferred(int index)
{
    ConsolePrintf(direction_ == 0 ? "Tranfer %d to new.\n" : "Tranfer %d to old.\n", index);
}

long DVOrderDialog::OnCreate()
{
    oldList_ = xvt_win_get_ctl(win_, kOldList);
    newList_ = xvt_win_get_ctl(win_, kNewList);
    button_ = xvt_win_get_ctl(win_, kTransferButton);
    FillOld();
    xvt_vobj_set_visible(win_, TRUE);
    return 0;
}

long DVOrderDialog::OnControl(int16_t id, CONTROL_INFO info)
{
    switch (id) {
    case 1:
    case 2:
        // Controls 1 and 2 run the Closed hook with their id and then ask for the dialog to close.
        Closed(id);
        SetClosePending(1);
        break;
    case kOldList:
        xvt_vobj_set_title(button_, ">>>");
        direction_ = 0;
        // A click in one list clears the other list's selection and sets the direction, so
        // Transfer always moves from the list clicked last.
        xvt_list_set_sel(newList_, -1, FALSE);
        if (info.v.lbox.dbl_click)
            Transfer();
        break;
    case kNewList:
        xvt_vobj_set_title(button_, "<<<");
        direction_ = 1;
        xvt_list_set_sel(oldList_, -1, FALSE);
        if (info.v.lbox.dbl_click)
            Transfer();
        break;
    case kTransferButton:
        Transfer();
        break;
    default:
        break;
    }
    return 0;
}

void DVOrderDialog::Transfer()
{
    WINDOW from = direction_ == 0 ? oldList_ : newList_;
    WINDOW to = direction_ == 0 ? newList_ : oldList_;
    if (from == nullptr || to == nullptr)
        return;
    // The selected strings are added to the target list in one call and then removed from the
    // source one index at a time.
    SLIST sel = xvt_list_get_sel(from);
    if (sel != nullptr)
        xvt_list_add(to, -1, sel);
    // The indexes told are those of the list as it shrinks.
    for (int index = xvt_list_get_sel_index(from); index != -1;
         index = xvt_list_get_sel_index(from)) {
        Transferred(index);
        xvt_list_rem(from, index);
    }
    if (sel != nullptr)
        xvt_slist_destroy(sel);
    int count = xvt_list_count_all(to);
    if (count > 0)
        xvt_list_set_sel(to, count - 1, FALSE);
}

// ---------------------------------------------------------------------------------------------
// Page metrics

void DefaultPageMetrics(DVPageMetrics* out)
{
    // At 72 pixels per inch, a letter page is 612 by 792 pixels.
    out->hres = 72;
    out->vres = 72;
    out->width = static_cast<int32_t>(8.5 * 72);
    out->height = 11 * 72;
}

void GetPageMetrics(DVPageMetrics* out, PRINT_RCD* record)
{
    if (record != nullptr && gApp != nullptr && gApp->GetWindow() != nullptr) {
        long height = 0, width = 0, vres = 0, hres = 0;
        xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, record, &height, &width, &vres, &hres);
        // The printer's values are used only if all four are positive and fit an int32. Otherwise
        // the defaults apply, and a zero resolution never reaches the inch conversion.
        if (height > 0 && width > 0 && vres > 0 && hres > 0 && height <= INT32_MAX &&
            width <= INT32_MAX && vres <= INT32_MAX && hres <= INT32_MAX) {
            out->hres = static_cast<int32_t>(hres);
            out->vres = static_cast<int32_t>(vres);
            out->width = static_cast<int32_t>(width);
            out->height = static_cast<int32_t>(height);
            return;
        }
    }
    DefaultPageMetrics(out);
}

// ---------------------------------------------------------------------------------------------
// DVDrawingSpec

void DVDrawingSpec::InitDefault()
{
    DVPageMetrics m;
    DefaultPageMetrics(&m);
    SpAttr = 0;
    nPgHorz = 1;
    nPgVert = 1;
    GridSpacing = 0.1;
    // With the defaults this gives 612/72 = 8.5 by 792/72 = 11 inches.
    PgWidth = PageWidthInches(m);
    PgHeight = PageHeightInches(m);
}

void DVDrawingSpec::InitFromPrinter(PRINT_RCD* record, int32_t attr)
{
    DVPageMetrics m;
    GetPageMetrics(&m, record);
    SpAttr = attr;
    nPgHorz = 1;
    nPgVert = 1;
    GridSpacing = 0.1;
    PgWidth = PageWidthInches(m);
    PgHeight = PageHeightInches(m);
    // attr is stored as given; with kCentimetres set, 8.5 by 11 inches becomes 21.59 by 27.94.
    if (attr & kCentimetres) {
        PgWidth *= 2.54;
        PgHeight *= 2.54;
    }
}

namespace {

int32_t WorldLength(double length, bool cm)
{
    // A length becomes 10000 world units per inch, so 21.59 cm is 8.5 inches and gives 85000.
    double w = cm ? 10000.0 * length / 2.54 : 10000.0 * length;
    // Written as a negated comparison, this sends NaN and anything at or below INT32_MIN to
    // INT32_MIN; values at or above INT32_MAX saturate below.
    if (!(w > -2147483648.0))
        return INT32_MIN;
    if (w >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(w);
}

}  // namespace

int32_t DVDrawingSpec::WorldWidth() const
{
    return WorldLength(PgWidth, InCentimetres());
}

int32_t DVDrawingSpec::WorldHeight() const
{
    return WorldLength(PgHeight, InCentimetres());
}

void DVDrawingSpec::ToggleUnits()
{
    // The numbers and the unit bit change together, so the stored values always match the unit
    // flag.
    if (InCentimetres()) {
        PgWidth /= 2.54;
        PgHeight /= 2.54;
        SpAttr &= ~kCentimetres;
    } else {
        PgWidth *= 2.54;
        PgHeight *= 2.54;
        SpAttr |= kCentimetres;
    }
}

// ---------------------------------------------------------------------------------------------
// DVDrawingSizeDialog

DVDrawingSizeDialog::DVDrawingSizeDialog(DVDrawingSpec* spec, PRINT_RCD* record, bool viewOnly,
                                         char* changed)
    : spec_(spec), viewOnly_(viewOnly ? 1 : 0), changed_(changed)
{
    resourceId_ = 8007;
    dialogType_ = WD_MODAL;
    // The printer metrics are read once, at construction, and SetFields shows them in the current
    // unit.
    GetPageMetrics(&metrics_, record);
    // The flag is cleared here, and edits of any kind set it to 1 in OnControl.
    if (changed_ != nullptr)
        *changed_ = 0;
}

void DVDrawingSizeDialog::SetFields(const DVDrawingSpec& s)
{
    if (ErrorPending())
        return;
    const bool cm = s.InCentimetres();
    CheckRadioCtl(cm ? kCm : kInch, kInch, kCm);
    // Printer sizes are kept in inches and scaled for display, while the spec's sizes are shown as
    // stored.
    const double k = cm ? 2.54 : 1.0;
    char text[64];
    snprintf(text, sizeof text, "%.2lf", PageWidthInches(metrics_) * k);
    SetCtlTitle(kPrinterWidth, text);
    snprintf(text, sizeof text, "%.2lf", PageHeightInches(metrics_) * k);
    SetCtlTitle(kPrinterHeight, text);
    snprintf(text, sizeof text, "%.2lf", s.PgWidth);
    SetCtlTitle(kWidth, text);
    snprintf(text, sizeof text, "%.2lf", s.PgHeight);
    SetCtlTitle(kHeight, text);
    snprintf(text, sizeof text, "%d", static_cast<int>(s.nPgHorz));
    SetCtlTitle(kAcross, text);
    snprintf(text, sizeof text, "%d", static_cast<int>(s.nPgVert));
    SetCtlTitle(kDown, text);
    CheckRadioCtl((s.SpAttr & DVDrawingSpec::kAcross) ? kOrderAcross : kOrderDown, kOrderDown,
                  kOrderAcross);
    CheckCtls((s.SpAttr & DVDrawingSpec::kOverlap) ? 1 : 0, kOverlap, -1);
    CheckCtls((s.SpAttr & DVDrawingSpec::kFooter) ? 1 : 0, kFooter, -1);
}

void DVDrawingSizeDialog::GetFields(DVDrawingSpec* s)
{
    if (ErrorPending() || s == nullptr)
        return;
    // Only the four bits the dialog shows change; every other bit of SpAttr is kept.
    int32_t attr = s->SpAttr & ~(DVDrawingSpec::kCentimetres | DVDrawingSpec::kAcross |
                                 DVDrawingSpec::kOverlap | DVDrawingSpec::kFooter);
    // GetCheckedRadio answers the checked radio's position counted from its first argument, so 1
    // here means centimetres.
    if (GetCheckedRadio(kInch, kCm) > 0)
        attr |= DVDrawingSpec::kCentimetres;
    char text[64];
    // A field whose text cannot be read keeps its previous value. Text that does not parse gives 0
    // or 0.0, which CheckField then pulls into range.
    if (GetCtlTitle(kWidth, text, sizeof text) != nullptr)
        s->PgWidth = atof(text);
    if (GetCtlTitle(kHeight, text, sizeof text) != nullptr)
        s->PgHeight = atof(text);
    if (GetCtlTitle(kAcross, text, sizeof text) != nullptr)
        s->nPgHorz = atoi(text);
    if (GetCtlTitle(kDown, text, sizeof text) != nullptr)
        s->nPgVert = atoi(text);
    if (GetCheckedRadio(kOrderDown, kOrderAcross) == 1)
        attr |= DVDrawingSpec::kAcross;
    if (IsCtlChecked(kOverlap))
        attr |= DVDrawingSpec::kOverlap;
    if (IsCtlChecked(kFooter))
        attr |= DVDrawingSpec::kFooter;
    s->SpAttr = attr;
}

void DVDrawingSizeDialog::EnableFields(bool enable)
{
    EnableCtl(kOK, enable);
    EnableCtls(3, 24, enable);
    EnableCtl(kCancel, 1);
}

void DVDrawingSizeDialog::CheckField(int id)
{
    DVDrawingSpec s;
    // Starting from the spec's attributes keeps the bits the dialog does not show; everything else
    // comes from the fields.
    s.SpAttr = spec_ != nullptr ? spec_->SpAttr : 0;
    GetFields(&s);
    // M is the 100 inch limit in the current unit (254 cm), and it covers all the pages of a row
    // together.
    const double M = s.InCentimetres() ? 254.0 : 100.0;
    bool corrected = false;
    auto clampSide = [&](double& side, int32_t pages) {
        // P is the largest side per page. In inches with 4 pages across, P is 25, so 30 becomes
        // 25. The lower bound is min(P, 1), so 0.5 becomes 1.
        double P = pages > 0 ? M / pages : M;
        double lower = P < 1.0 ? P : 1.0;
        // Not a number is out of range like any other value that no page can have.
        if (side < lower || std::isnan(side)) {
            side = lower;
            corrected = true;
        } else if (side > P) {
            side = P;
            corrected = true;
        }
    };
    auto clampCount = [&](int32_t& count, double side) {
        // N is the most pages the side allows: 100/8.5 = 11.76, truncated to 11, so a count of 15
        // becomes 11. A side of 0 or less allows M pages.
        double n = side > 0 ? M / side : M;
        int32_t N = n >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(n);
        if (N < 1)
            N = 1;
        if (count < 1) {
            count = 1;
            corrected = true;
        } else if (count > N) {
            count = N;
            corrected = true;
        }
    };
    switch (id) {
    case kWidth:
        clampSide(s.PgWidth, s.nPgHorz);
        break;
    case kHeight:
        clampSide(s.PgHeight, s.nPgVert);
        break;
    case kAcross:
        clampCount(s.nPgHorz, s.PgWidth);
        break;
    case kDown:
        clampCount(s.nPgVert, s.PgHeight);
        break;
    default:
        return;
    }
    // Only a corrected value rewrites every field and beeps.
    if (!corrected)
        return;
    SetFields(s);
    xvt_scr_beep();
}

long DVDrawingSizeDialog::OnCreate()
{
    if (spec_ != nullptr)
        SetFields(*spec_);
    // View-only disables OK and controls 3 to 24, while Cancel stays enabled in every case.
    EnableFields(!viewOnly_);
    xvt_vobj_set_visible(win_, TRUE);
    if (!viewOnly_)
        SetCtlTextSel(kWidth, 0, 32767);
    return 0;
}

long DVDrawingSizeDialog::OnControl(int16_t id, CONTROL_INFO info)
{
    // The changed flag is read before this event can set it.
    const bool changed = changed_ != nullptr && *changed_ != 0;
    switch (id) {
    case kOK:
        // The field that last took focus in each row is checked here, because pressing OK may not
        // have made it lose focus first.
        if (!viewOnly_ && changed) {
            if (pendingWidthRow_ != 0)
                CheckField(pendingWidthRow_);
            if (pendingHeightRow_ != 0)
                CheckField(pendingHeightRow_);
            GetFields(spec_);
        }
        SetClosePending(1);
        break;
    case kCancel:
        SetClosePending(1);
        break;
    case kWidth:
    case kHeight:
    case kAcross:
    case kDown:
        if (info.v.edit.focus_change) {
            const bool widthRow = id == kWidth || id == kAcross;
            // Taking focus records which field of the row is active, losing focus checks that
            // field if anything has changed, and any other edit event marks the dialog changed.
            if (info.v.edit.active)
                (widthRow ? pendingWidthRow_ : pendingHeightRow_) = id;
            else if (changed)
                CheckField(id);
        } else if (changed_ != nullptr) {
            *changed_ = 1;
        }
        break;
    case kInch:
    case kCm:
        if (GetCheckedRadio(kInch, kCm) != id - kInch) {
            DVDrawingSpec s;
            s.SpAttr = spec_ != nullptr ? spec_->SpAttr : 0;
            // The toolkit checks the clicked radio before telling us: read the units from the
            // other one, which is what the fields still show.
            GetFields(&s);
            if (id == kCm)
                s.SpAttr &= ~DVDrawingSpec::kCentimetres;
            else
                s.SpAttr |= DVDrawingSpec::kCentimetres;
            // Clicking cm while the fields show 8.5 sets the inch state, and ToggleUnits then
            // shows 21.59.
            s.ToggleUnits();
            SetFields(s);
            if (changed_ != nullptr)
                *changed_ = 1;
        }
        break;
    case kOrderDown:
    case kOrderAcross:
        // The order radios and the check boxes are set here in code, unlike the unit radios.
        CheckRadioCtl(id, kOrderDown, kOrderAcross);
        if (changed_ != nullptr)
            *changed_ = 1;
        break;
    case kOverlap:
    case kFooter:
        ToggleCtlCheck(id);
        if (changed_ != nullptr)
            *changed_ = 1;
        break;
    default:
        break;
    }
    return 0;
}

std::string NameAsTyped(const char* typed, bool* told)
{
    // A null name is treated as an empty one.
    const char* s = typed != nullptr ? typed : "";
    std::u32string leftOut;
    std::string name = Utf8AsName(s, std::strlen(s), &leftOut);
    // A name that lost every character gets no note, and told is false.
    const bool tell = !name.empty() && !leftOut.empty();
    if (told != nullptr)
        *told = tell;
    if (!tell)
        return name;
    // Each character once, in the order typed: a run of the same control is one cause.
    std::string which;
    std::u32string seen;
    for (char32_t c : leftOut) {
        // A repeated character is listed once, while the note's count still includes every
        // repetition.
        if (seen.find(c) != std::u32string::npos)
            continue;
        seen.push_back(c);
        char buf[16];
        // Each character is shown as U+ followed by at least four hex digits, separated by commas.
        std::snprintf(buf, sizeof buf, "%sU+%04X", which.empty() ? "" : ", ", static_cast<unsigned>(c));
        which += buf;
    }
    // A single omitted character gives the singular forms "character" and "draws"; any other count
    // gives the plurals.
    const bool one = leftOut.size() == 1;
    xvt_dm_post_note("The name is stored as \"%s\", without %zu character%s that draw%s nothing or change%s the "
                     "direction of text (%s): the code and the file names made from a name hold no such character.",
                     QuotedName(name).c_str(), leftOut.size(), one ? "" : "s", one ? "s" : "", one ? "s" : "",
                     QuotedText(which).c_str());
    return name;
}

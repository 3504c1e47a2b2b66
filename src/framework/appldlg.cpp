/*
 * Runs the application's small modal dialogs and the helpers around them. SelectFromList builds a
 * DVSelectDialog, runs it through RunModal and copies the chosen element's text out.
 * SelectFromStrList does the same over a resource string list, which it then destroys. Each dialog
 * sets resourceId_ in its constructor and fills its controls in OnCreate. OnControl writes results
 * through the caller's pointers or references before SetClosePending, since the dialog object is
 * deleted with its window.
 */
#include "framework/appldlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/error.h"
#include "framework/appl.h"
#include "platform/os/utf8.h"

#define DV_ERR_PKG kPkgApp
#define DV_ERR_FILE 10

namespace {

// Runs a modal dialog; false when its window could not be made (the dialog is then deleted here).
bool RunModal(DVDialog* dlg)
{
    if (dlg == nullptr)
        return false;
    // A null window means nothing owns the dialog, so it is deleted here; on success the window's
    // closing deletes it.
    if (dlg->CreateDialog() == nullptr) {
        delete dlg;
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selecting from a list

int SelectFromList(SLIST list, const char* title, char* buffer, int length)
{
    if (list == nullptr)
        return -1;
    // Seeded with -1, and the constructor resets it too; only OK or a double click overwrites it,
    // so a cancel leaves -1.
    int result = -1;
    if (!RunModal(new DVSelectDialog(title, list, &result)))
        return -1;
    // A negative index leaves buffer untouched. A null buffer or a length of zero or less skips
    // the copy, but the index is still returned.
    if (result >= 0 && buffer != nullptr && length > 0) {
        const char* text = xvt_slist_get_elt(list, result, nullptr);
        if (text == nullptr)
            text = "";
        // Bounded by length including the terminator, so at most length - 1 characters land in
        // buffer.
        Utf8CopyBounded(buffer, static_cast<size_t>(length), text, strlen(text));
    }
    return result;
}

int SelectFromStrList(int32_t first, int32_t last, const char* title, char* buffer, int length)
{
    // The list is owned here and destroyed whatever the result; the chosen text has already been
    // copied into buffer by then.
    SLIST list = xvt_res_get_str_list(first, last);
    if (list == nullptr)
        return -1;
    int r = SelectFromList(list, title, buffer, length);
    xvt_slist_destroy(list);
    return r;
}

DVSelectDialog::DVSelectDialog(const char* title, SLIST list, int* result)
    : titleText_(title != nullptr ? strdup(title) : nullptr), list_(list), result_(result)
{
    resourceId_ = kSelectDialogId;
    if (result_ != nullptr)
        *result_ = -1;
}

DVSelectDialog::~DVSelectDialog() { free(titleText_); }

long DVSelectDialog::OnCreate()
{
    xvt_vobj_set_title(win_, titleText_ != nullptr ? titleText_ : "Select");
    listCtl_ = GetCtl(kList);
    // The first element is preselected when the list has any, so OK without a click returns index
    // 0.
    ListSetContents(kList, list_);
    if (listCtl_ != nullptr && xvt_list_count_all(listCtl_) > 0)
        xvt_list_set_sel(listCtl_, 0, TRUE);
    ShowCtls(kAction1, kAction3, 0);
    xvt_vobj_set_visible(win_, TRUE);
    return 0;
}

long DVSelectDialog::OnControl(int16_t id, CONTROL_INFO info)
{
    // A double click on the list acts as OK; with no list control the result is -1, as on cancel.
    if (id == kOK || (id == kList && info.v.lbox.dbl_click)) {
        if (result_ != nullptr)
            *result_ = listCtl_ != nullptr ? xvt_list_get_sel_index(listCtl_) : -1;
        SetClosePending(1);
    } else if (id == kCancel) {
        SetClosePending(1);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The user name

DVUserNameDialog::DVUserNameDialog(char* name, int length, int* newUser, SLIST users)
    : name_(name), length_(length), newUser_(newUser), users_(users)
{
    resourceId_ = kUserNameDialogId;
}

long DVUserNameDialog::OnCreate()
{
    listCtl_ = GetCtl(kList);
    // The users are appended at position -1; with no users list the control stays empty and only
    // New User can give a name.
    if (listCtl_ != nullptr && users_ != nullptr) {
        xvt_list_add(listCtl_, -1, users_);
        if (xvt_list_count_all(listCtl_) > 0)
            xvt_list_set_sel(listCtl_, 0, TRUE);
    }
    return 0;
}

long DVUserNameDialog::OnControl(int16_t id, CONTROL_INFO info)
{
    if (id == kOK || (id == kList && info.v.lbox.dbl_click)) {
        TakeSelection();
        SetClosePending(1);
    } else if (id == kCancel) {
        SetClosePending(1);
    } else if (id == kNewUser) {
        // The prompt writes straight into name_; a null return keeps the dialog open and newUser_
        // unchanged.
        if (name_ != nullptr && length_ > 0 &&
            xvt_dm_post_string_prompt("Enter user name (8 characters max)", name_, length_) !=
                nullptr) {
            if (newUser_ != nullptr)
                *newUser_ = 1;
            SetClosePending(1);
        }
    }
    return 0;
}

void DVUserNameDialog::TakeSelection()
{
    if (listCtl_ == nullptr || name_ == nullptr || length_ <= 0 ||
        xvt_list_get_sel_index(listCtl_) < 0)
        return;
    // newUser_ becomes 0 only when the selected text was copied into name_, marking an existing
    // user.
    if (xvt_list_get_first_sel(listCtl_, name_, length_) != nullptr && newUser_ != nullptr)
        *newUser_ = 0;
}

// ---------------------------------------------------------------------------------------------
// The login of a data source

DVConnectDialog::DVConnectDialog(DVString& userName, DVString& password, int* cancelled)
    : userName_(userName), password_(password), cancelled_(cancelled)
{
    resourceId_ = kConnectDialogId;
    // Starts as cancelled; only OK clears it, so closing any other way reports a cancel.
    if (cancelled_ != nullptr)
        *cancelled_ = 1;
}

long DVConnectDialog::OnCreate()
{
    nameCtl_ = GetCtl(kName);
    passwordCtl_ = GetCtl(kPassword);
    // With no known name the caret goes to the name field as an empty selection at 0; otherwise
    // the name is shown and the password field gets the caret.
    if (userName_.Length() == 0) {
        if (nameCtl_ != nullptr)
            xvt_ctl_set_text_sel(nameCtl_, 0, 0);
    } else {
        if (nameCtl_ != nullptr)
            xvt_vobj_set_title(nameCtl_, userName_.CStr());
        if (passwordCtl_ != nullptr)
            xvt_ctl_set_text_sel(passwordCtl_, 0, 0);
    }
    return 0;
}

long DVConnectDialog::OnControl(int16_t id, CONTROL_INFO)
{
    if (id == kOK) {
        // Room for 512 characters plus the terminator; the last byte is forced to NUL after each
        // read in case the toolkit filled the buffer.
        char text[513] = "";
        if (nameCtl_ != nullptr)
            xvt_vobj_get_title(nameCtl_, text, sizeof text);
        text[sizeof text - 1] = '\0';
        userName_ = DVString(text);
        // Emptied so a missing password control yields an empty password rather than the user
        // name.
        text[0] = '\0';
        if (passwordCtl_ != nullptr)
            xvt_vobj_get_title(passwordCtl_, text, sizeof text);
        text[sizeof text - 1] = '\0';
        password_ = DVString(text);
        // The password leaves no copy behind on the stack.
        explicit_bzero(text, sizeof text);
        if (cancelled_ != nullptr)
            *cancelled_ = 0;
        SetClosePending(1);
    } else if (id == kCancel) {
        SetClosePending(1);
    }
    return 0;
}

// The application's small resource dialogs: a list selection (File New, the repository), the
// user-name dialog of the start-up, and the connect dialog that asks a data source's login. The
// project list of the current data source, whose resource is named here with the others, is the
// project repository's (repository/prjlist.h).
//
// Modal dialogs are deleted with their window, so every result reaches the caller through the
// pointers given at construction.
#pragma once

#include <cstdint>

#include "foundation/dvstring.h"
#include "framework/dialog.h"
#include "platform/toolkit/toolkit.h"

// Dialog resources.
enum : int32_t {
    kSelectDialogId = 8001,
    kUserNameDialogId = 8003,
    kConnectDialogId = 8004,
    kProjectListDialogId = 8006,
};

// The chosen index of the list (-1 when cancelled, when there is no list or no dialog). A chosen
// element's text goes into buffer (at most length - 1 characters, always terminated).
int SelectFromList(SLIST list, const char* title, char* buffer, int length);
// The same over the resource strings first..last.
int SelectFromStrList(int32_t first, int32_t last, const char* title, char* buffer, int length);

class DVSelectDialog : public DVDialog {
public:
    enum { kOK = 1, kCancel = 2, kList = 3, kAction1 = 4, kAction3 = 6 };

    DVSelectDialog(const char* title, SLIST list, int* result);
    ~DVSelectDialog() override;

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

private:
    char* titleText_ = nullptr;
    SLIST list_;
    int* result_;
    WINDOW listCtl_ = nullptr;
};

class DVUserNameDialog : public DVDialog {
public:
    enum { kOK = 1, kCancel = 2, kNewUser = 3, kList = 4 };

    DVUserNameDialog(char* name, int length, int* newUser, SLIST users);

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;
    void TakeSelection();

private:
    char* name_;
    int length_;
    int* newUser_;
    SLIST users_;
    WINDOW listCtl_ = nullptr;
};

// The password field is in the toolkit's password mode: it holds the typed text and only ever
// shows stars, so no keystroke of it reaches the event printer, the console or a report.
class DVConnectDialog : public DVDialog {
public:
    enum { kOK = 1, kCancel = 2, kName = 3, kPassword = 4 };

    DVConnectDialog(DVString& userName, DVString& password, int* cancelled);

    long OnCreate() override;
    long OnControl(int16_t id, CONTROL_INFO info) override;

private:
    DVString& userName_;
    DVString& password_;
    int* cancelled_;
    WINDOW nameCtl_ = nullptr;
    WINDOW passwordCtl_ = nullptr;
};

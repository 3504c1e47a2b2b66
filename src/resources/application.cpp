/*
 * Builds the four dialog templates the application uses: a list with three action buttons (8001),
 * a user-name list (8003), a name-and-password connect dialog (8004) and a project list (8006).
 * Each dialog's control with id 1 carries kResCtlDefault, and each dialog is given as its id,
 * title, width, height and its controls.
 */
#include "resources/application.h"

namespace {

using K = ResCtlKind;

}  // namespace

// Builds a new vector on each call, holding the dialogs in the order 8001, 8003, 8004, 8006.
std::vector<ResTemplate> ApplicationTemplates()
{
    // The Connect dialog's password field (id 4) is the only control here with kResCtlPassword.
    return {
        ResDialog(8001, "Select", 200, 150,
               {ResCtl(K::ListBox, 3, "", 6, 6, 128, 138),
                ResCtl(K::PushButton, 1, "OK", 142, 6, 52, 14, kResCtlDefault),
                ResCtl(K::PushButton, 2, "Cancel", 142, 24, 52, 14),
                ResCtl(K::PushButton, 4, "Action 1", 142, 56, 52, 14),
                ResCtl(K::PushButton, 5, "Action 2", 142, 74, 52, 14),
                ResCtl(K::PushButton, 6, "Action 3", 142, 92, 52, 14)}),
        ResDialog(8003, "Select User Name", 180, 130,
               {ResCtl(K::ListBox, 4, "", 6, 6, 108, 118),
                ResCtl(K::PushButton, 1, "OK", 122, 6, 52, 14, kResCtlDefault),
                ResCtl(K::PushButton, 2, "Cancel", 122, 24, 52, 14),
                ResCtl(K::PushButton, 3, "New User", 122, 56, 52, 14)}),
        ResDialog(8004, "Connect", 190, 72,
               {ResCtl(K::Text, 5, "Name:", 6, 8, 44, 10),
                ResCtl(K::Edit, 3, "", 54, 6, 130, 12),
                ResCtl(K::Text, 6, "Password:", 6, 26, 44, 10),
                ResCtl(K::Edit, 4, "", 54, 24, 130, 12, kResCtlPassword),
                ResCtl(K::PushButton, 1, "OK", 40, 50, 52, 14, kResCtlDefault),
                ResCtl(K::PushButton, 2, "Cancel", 100, 50, 52, 14)}),
        ResDialog(8006, "Project List", 220, 150,
               {ResCtl(K::ListBox, 7, "", 6, 6, 148, 138),
                ResCtl(K::PushButton, 1, "Open", 162, 6, 52, 14, kResCtlDefault),
                ResCtl(K::PushButton, 3, "New", 162, 24, 52, 14),
                ResCtl(K::PushButton, 4, "Delete", 162, 42, 52, 14),
                ResCtl(K::PushButton, 5, "Rename", 162, 60, 52, 14),
                ResCtl(K::PushButton, 6, "Done", 162, 130, 52, 14)}),
    };
}

#include "resources/boochdlg.h"

namespace {

using K = ResCtlKind;

ResTemplate ClassSpecDialog()
{
    return ResDialog(
        8051, "Class Specification", 410, 278,
        {ResCtl(K::Text, 3, "Name:", 6, 6, 60, 10),
         ResCtl(K::Edit, 4, "", 6, 18, 200, 24, kResCtlMultiline),
         ResCtl(K::Text, 7, "Kind: Parameterized class utility", 6, 46, 200, 10),
         ResCtl(K::Text, 8, "Responsibilities:", 6, 60, 120, 10),
         ResCtl(K::Edit, 9, "", 6, 72, 200, 38, kResCtlMultiline | kResCtlTextArea),
         ResCtl(K::Text, 10, "Attributes:", 6, 118, 50, 10),
         ResCtl(K::PushButton, 11, "Add", 58, 116, 28, 13),
         ResCtl(K::PushButton, 12, "Del", 88, 116, 28, 13),
         ResCtl(K::PushButton, 13, "Order", 118, 116, 36, 13),
         ResCtl(K::PushButton, 14, "Inherited", 156, 116, 50, 13),
         ResCtl(K::ListBox, 20, "", 6, 132, 200, 56),
         ResCtl(K::Text, 15, "Operations:", 6, 196, 50, 10),
         ResCtl(K::PushButton, 16, "Add", 58, 194, 28, 13),
         ResCtl(K::PushButton, 17, "Del", 88, 194, 28, 13),
         ResCtl(K::PushButton, 18, "Order", 118, 194, 36, 13),
         ResCtl(K::PushButton, 19, "Inherited", 156, 194, 50, 13),
         ResCtl(K::ListBox, 21, "", 6, 210, 200, 56),
         ResCtl(K::GroupBox, 22, "Export Control", 214, 4, 190, 28),
         ResCtl(K::RadioButton, 23, "Implementation", 220, 15, 92, 13, kResCtlGroup),
         ResCtl(K::RadioButton, 24, "Public", 318, 15, 70, 13),
         ResCtl(K::GroupBox, 25, "Cardinality", 214, 36, 190, 28),
         ResCtl(K::CheckBox, 46, "Abstract", 220, 47, 70, 13),
         ResCtl(K::Edit, 26, "", 294, 47, 102, 12),
         ResCtl(K::GroupBox, 27, "Persistence", 214, 68, 190, 28),
         ResCtl(K::RadioButton, 28, "Transient", 220, 79, 86, 13, kResCtlGroup),
         ResCtl(K::RadioButton, 29, "Persistent", 310, 79, 86, 13),
         ResCtl(K::GroupBox, 30, "Concurrency", 214, 100, 190, 42),
         ResCtl(K::RadioButton, 31, "Sequential", 220, 111, 86, 13, kResCtlGroup),
         ResCtl(K::RadioButton, 32, "Guarded", 310, 111, 86, 13),
         ResCtl(K::RadioButton, 33, "Synchronous", 220, 126, 86, 13),
         ResCtl(K::RadioButton, 34, "Active", 310, 126, 86, 13),
         ResCtl(K::Text, 35, "Parameters:", 214, 150, 60, 10),
         ResCtl(K::Edit, 36, "", 276, 148, 128, 12),
         ResCtl(K::Text, 37, "Constraints:", 214, 168, 60, 10),
         ResCtl(K::Edit, 38, "", 276, 166, 128, 12),
         ResCtl(K::Text, 39, "Space:", 214, 186, 60, 10),
         ResCtl(K::Edit, 40, "", 276, 184, 128, 12),
         ResCtl(K::Text, 41, "Header File:", 214, 204, 60, 10),
         ResCtl(K::Edit, 42, "", 276, 202, 128, 12),
         ResCtl(K::Text, 43, "Body:", 214, 222, 60, 10),
         ResCtl(K::Edit, 44, "", 276, 220, 128, 12),
         ResCtl(K::PushButton, 1, "OK", 288, 256, 54, 14, kResCtlDefault),
         ResCtl(K::PushButton, 45, "Cancel", 350, 256, 54, 14)});
}


// ---- Category Specification (8057) ---------------------------------------------------------
// Given bottom-up at 333 by 50 with 8- and 9-unit fields: turned top-down, with the heights the
// display's entries, labels and check boxes need and the rows moved apart to match. 288 units
// across (the fields and the buttons moved in to match) so that at a large desktop font ("Sans
// 16") it fits a 1024 x 768 screen whole, as the other small dialogs do: 333 units there are
// wider than the screen, and the dialog scrolled across with its labels or Cancel cut.

ResTemplate CategorySpecDialog()
{
    return ResDialog(8057, "Category Specification", 288, 62,
                     {ResCtl(K::Text, 3, "Name:", 6, 8, 46, 10),
                      ResCtl(K::Edit, 4, "", 55, 6, 227, 12, kResCtlMultiline),
                      ResCtl(K::Text, 5, "Definition:", 6, 24, 46, 10),
                      ResCtl(K::Edit, 6, "", 55, 22, 227, 12, kResCtlMultiline),
                      ResCtl(K::CheckBox, 7, "Global", 6, 42, 48, 13),
                      ResCtl(K::PushButton, 8, "Show", 58, 41, 46, 14),
                      ResCtl(K::PushButton, 9, "Attach...", 110, 41, 46, 14),
                      ResCtl(K::PushButton, 1, "OK", 182, 41, 46, 14, kResCtlDefault),
                      ResCtl(K::PushButton, 2, "Cancel", 236, 41, 46, 14)});
}
// ---- end of Category Specification ---------------------------------------------------------

// ---- Object Specification (8056) -----------------------------------------------------------
// Given bottom-up at 333 by 50 with 8- and 9-unit fields: turned top-down, with the heights the
// display's entries, labels and check boxes need, and 288 units across, as the Category
// Specification (which fits a 1024 x 768 screen whole at "Sans 16"). The name and the definition
// hold lines, as the object's label and definition do.

ResTemplate ObjectSpecDialog()
{
    return ResDialog(8056, "Object Specification", 288, 62,
                     {ResCtl(K::Text, 3, "Name:", 6, 8, 46, 10),
                      ResCtl(K::Edit, 4, "", 55, 6, 227, 12, kResCtlMultiline),
                      ResCtl(K::Text, 5, "Definition:", 6, 24, 46, 10),
                      ResCtl(K::Edit, 6, "", 55, 22, 227, 12, kResCtlMultiline),
                      ResCtl(K::CheckBox, 7, "Multiple Instances", 6, 42, 100, 13),
                      ResCtl(K::PushButton, 1, "OK", 182, 41, 46, 14, kResCtlDefault),
                      ResCtl(K::PushButton, 2, "Cancel", 236, 41, 46, 14)});
}
// ---- end of Object Specification -----------------------------------------------------------

// ---- Relation Specifications (8058-8061) ----------------------------------------------------
// One layout for the four relation kinds; each dialog holds only its kind's controls. The end
// texts stand in a frame with a source and a target column; the display flags in a frame of
// their own, the buttons under it. 284 units across: at a large desktop font ("Sans 16" on a
// 1024 x 768 screen, "Sans 20" on 1280 x 1024) the dialog is higher than the screen and scrolls
// down, but each field shows whole in its view together with the texts that name it (a target
// field with its row's label at the left and its column's title), and none scrolls across.

ResTemplate RelationSpecDialog(int32_t id, const char* title, int kind)
{
    const bool association = kind == 0, has = kind == 2, inheritance = kind == 3;
    const int width = inheritance ? 240 : 284;
    const int src = 90, trg = 185, col = 87;   // the two columns of the end texts
    std::vector<ResControl> c;
    int y = 6;
    if (!inheritance) {
        c.push_back(ResCtl(K::Text, 3, "Name:", 6, y + 2, 50, 10));
        c.push_back(ResCtl(K::Edit, 4, "", 60, y, width - 66, 12, kResCtlMultiline));
        y += 16;
        c.push_back(ResCtl(K::Text, 5, "Definition:", 6, y + 2, 50, 10));
        c.push_back(ResCtl(K::Edit, 6, "", 60, y, width - 66, 24, kResCtlMultiline | kResCtlTextArea));
        y += 30;
        if (has) {
            c.push_back(ResCtl(K::Text, 7, "Has By:", 6, y + 2, 50, 10));
            c.push_back(ResCtl(K::ListButton, 8, "", 60, y, 110, 14));
            c.push_back(ResCtl(K::CheckBox, 35, "Pointer", 180, y, 60, 13));
            y += 20;
        }
        const int top = y;
        const size_t frame = c.size();   // its height is known at the end of the frame
        c.push_back(ResCtl(K::GroupBox, 9, "", 6, y, width - 12, 0));
        y += 8;
        c.push_back(ResCtl(K::Text, 10, "Source", src, y, col, 10));
        c.push_back(ResCtl(K::Text, 11, "Target", trg, y, col, 10));
        y += 12;
        const char* rows[] = {"Cardinality:", "Roles:", "Keys:", "Constraints:"};
        for (int i = 0; i < 4; ++i) {
            c.push_back(ResCtl(K::Text, 12 + 3 * i, rows[i], 12, y + 2, 74, 10));
            c.push_back(ResCtl(K::Edit, 13 + 3 * i, "", src, y, col, 12));
            c.push_back(ResCtl(K::Edit, 14 + 3 * i, "", trg, y, col, 12));
            y += 16;
        }
        c.push_back(ResCtl(K::Text, 24, "Access:", 12, y + 2, 74, 10));
        if (association)
            c.push_back(ResCtl(K::ListButton, 25, "", src, y, col, 14));
        c.push_back(ResCtl(K::ListButton, 26, "", trg, y, col, 14));
        y += 18;
        if (association) {
            c.push_back(ResCtl(K::CheckBox, 30, "Friend", src, y, 41, 13));
            c.push_back(ResCtl(K::CheckBox, 31, "Static", src + 45, y, 41, 13));
        }
        c.push_back(ResCtl(K::CheckBox, 32, "Friend", trg, y, 41, 13));
        if (association || has)
            c.push_back(ResCtl(K::CheckBox, 33, "Static", trg + 45, y, 41, 13));
        y += 19;
        c[frame].height = static_cast<int16_t>(y - top);
        y += 6;
    } else {
        c.push_back(ResCtl(K::Text, 24, "Access:", 6, y + 2, 50, 10));
        c.push_back(ResCtl(K::ListButton, 26, "", 60, y, 110, 14));
        y += 20;
        c.push_back(ResCtl(K::CheckBox, 32, "Friend", 60, y, 52, 13));
        c.push_back(ResCtl(K::CheckBox, 34, "Virtual", 116, y, 60, 13));
        y += 19;
    }
    const int display = y;
    c.push_back(ResCtl(K::GroupBox, 27, "Display", 6, y, width - 12, 30));
    y += 12;
    int x = 12;
    if (!inheritance) {
        c.push_back(ResCtl(K::CheckBox, 36, "Cardinality", x, y, 80, 13));
        x += 86;
    }
    c.push_back(ResCtl(K::CheckBox, 37, "Access", x, y, 64, 13));
    x += 70;
    if (has)
        c.push_back(ResCtl(K::CheckBox, 38, "Has By", x, y, 64, 13));
    y = display + 36;
    if (has)
        c.push_back(ResCtl(K::PushButton, 29, "More...", 6, y, 54, 14));
    c.push_back(ResCtl(K::PushButton, 1, "OK", width - 120, y, 54, 14, kResCtlDefault));
    c.push_back(ResCtl(K::PushButton, 28, "Cancel", width - 60, y, 54, 14));
    return ResDialog(id, title, width, y + 20, std::move(c));
}
// ---- end of Relation Specifications ---------------------------------------------------------

// ---- Attribute and Operation Specifications (8062, 8063), Additional Specifications (8064) ----

ResTemplate AttributeSpecDialog()
{
    return ResDialog(
        8062, "Attribute Specification", 260, 162,
        {ResCtl(K::Text, 3, "Name:", 6, 8, 62, 10),
         ResCtl(K::Edit, 4, "", 70, 6, 184, 12),
         ResCtl(K::Text, 5, "Class:", 6, 24, 62, 10),
         ResCtl(K::Edit, 6, "", 70, 22, 184, 12),
         ResCtl(K::Text, 7, "Default:", 6, 40, 62, 10),
         ResCtl(K::Edit, 8, "", 70, 38, 184, 12),
         ResCtl(K::Text, 9, "Definition:", 6, 56, 62, 10),
         ResCtl(K::Edit, 10, "", 70, 54, 184, 42, kResCtlMultiline | kResCtlTextArea),
         ResCtl(K::Text, 11, "Access:", 6, 104, 62, 10),
         ResCtl(K::ListButton, 12, "", 70, 102, 90, 14),
         ResCtl(K::Text, 13, "Qualifications:", 6, 122, 62, 10),
         ResCtl(K::CheckBox, 15, "Const", 70, 121, 50, 13),
         ResCtl(K::CheckBox, 16, "Static", 126, 121, 50, 13),
         ResCtl(K::PushButton, 14, "More...", 6, 142, 54, 14),
         ResCtl(K::PushButton, 1, "OK", 140, 142, 54, 14, kResCtlDefault),
         ResCtl(K::PushButton, 2, "Cancel", 200, 142, 54, 14)});
}

ResTemplate OperationSpecDialog()
{
    return ResDialog(
        8063, "Operation Specification", 260, 192,
        {ResCtl(K::CheckBox, 20, "Constructor", 70, 6, 72, 13),
         ResCtl(K::CheckBox, 21, "Destructor", 148, 6, 72, 13),
         ResCtl(K::Text, 3, "Name:", 6, 24, 62, 10),
         ResCtl(K::Edit, 4, "", 70, 22, 184, 12),
         ResCtl(K::Text, 5, "Return Class:", 6, 40, 62, 10),
         ResCtl(K::Edit, 6, "", 70, 38, 184, 12),
         ResCtl(K::Text, 7, "Arguments:", 6, 56, 62, 10),
         ResCtl(K::Edit, 8, "", 70, 54, 184, 12),
         ResCtl(K::Text, 9, "Definition:", 6, 72, 62, 10),
         ResCtl(K::Edit, 10, "", 70, 70, 184, 42, kResCtlMultiline | kResCtlTextArea),
         ResCtl(K::Text, 11, "Access:", 6, 120, 62, 10),
         ResCtl(K::ListButton, 12, "", 70, 118, 90, 14),
         ResCtl(K::Text, 13, "Qualifications:", 6, 138, 62, 10),
         ResCtl(K::CheckBox, 15, "Static", 70, 137, 56, 13),
         ResCtl(K::CheckBox, 16, "Virtual", 126, 137, 56, 13),
         ResCtl(K::CheckBox, 17, "Pure Virtual", 182, 137, 72, 13),
         ResCtl(K::CheckBox, 18, "Inline", 70, 151, 56, 13),
         ResCtl(K::CheckBox, 19, "Const", 126, 151, 56, 13),
         ResCtl(K::PushButton, 14, "More...", 6, 172, 54, 14),
         ResCtl(K::PushButton, 1, "OK", 140, 172, 54, 14, kResCtlDefault),
         ResCtl(K::PushButton, 2, "Cancel", 200, 172, 54, 14)});
}

ResTemplate AdditionalSpecDialog()
{
    return ResDialog(
        8064, "Additional Specifications", 260, 76,
        {ResCtl(K::CheckBox, 3, "Override Implementation", 6, 6, 140, 13),
         ResCtl(K::Text, 4, "Implement as:", 6, 24, 100, 10),
         ResCtl(K::Edit, 5, "", 6, 36, 248, 12),
         ResCtl(K::PushButton, 1, "OK", 140, 56, 54, 14, kResCtlDefault),
         ResCtl(K::PushButton, 2, "Cancel", 200, 56, 54, 14)});
}
// ---- end of Attribute and Operation Specifications ------------------------------------------

// ---- Source File Extensions (8067) ------------------------------------------------------------

ResTemplate SourceExtensionsDialog()
{
    std::vector<ResControl> c = {ResCtl(K::Text, 3, "Header", 52, 6, 70, 10),
                                 ResCtl(K::Text, 4, "Body", 128, 6, 70, 10)};
    const char* rows[] = {"Normal", "Backup", "Clean", "Temp"};
    for (int r = 0; r < 4; ++r) {
        int y = 20 + 16 * r;
        c.push_back(ResCtl(K::Text, 5 + r, rows[r], 6, y + 2, 44, 10));
        c.push_back(ResCtl(K::Edit, 9 + 2 * r, "", 52, y, 70, 12));
        c.push_back(ResCtl(K::Edit, 10 + 2 * r, "", 128, y, 70, 12));
    }
    c.push_back(ResCtl(K::PushButton, 1, "OK", 84, 92, 54, 14, kResCtlDefault));
    c.push_back(ResCtl(K::PushButton, 2, "Cancel", 144, 92, 54, 14));
    return ResDialog(8067, "Source File Extensions", 204, 112, std::move(c));
}
// ---- end of Source File Extensions ------------------------------------------------------------

// ---- Attach Class (8052) ----------------------------------------------------------------------

ResTemplate AttachClassDialog()
{
    return ResDialog(8052, "Attach Class", 192, 170,
                     {ResCtl(K::ListBox, 3, "", 6, 6, 180, 104),
                      ResCtl(K::GroupBox, 4, "Attach to", 6, 114, 180, 28),
                      ResCtl(K::RadioButton, 5, "Local Class", 12, 125, 80, 13, kResCtlGroup),
                      ResCtl(K::RadioButton, 6, "Exported Class", 96, 125, 84, 13),
                      ResCtl(K::PushButton, 1, "OK", 72, 150, 54, 14, kResCtlDefault),
                      ResCtl(K::PushButton, 2, "Cancel", 132, 150, 54, 14)});
}
// ---- end of Attach Class ----------------------------------------------------------------------

// ---- object diagrams: Message, Data Flow and Link Specification (8053-8055) ------------------
// Given bottom-up with 9-unit rows 10 units apart: turned top-down, with the heights the display's
// radio buttons, check boxes and buttons need and the rows moved apart to match; the order of the
// rows and the columns are kept.

ResTemplate AtDialogPlace(ResTemplate t)
{
    t.x = 20;
    t.y = 15;
    return t;
}

ResTemplate MessageSpecDialog()
{
    return AtDialogPlace(ResDialog(
        8053, "Message Specification", 126, 132,
        {ResCtl(K::GroupBox, 3, "Synchronization", 13, 4, 100, 86),
         ResCtl(K::RadioButton, 4, "Simple", 26, 16, 80, 13, kResCtlGroup),
         ResCtl(K::RadioButton, 5, "Synchronous", 26, 30, 80, 13),
         ResCtl(K::RadioButton, 6, "Balking", 26, 44, 80, 13),
         ResCtl(K::RadioButton, 7, "Timeout", 26, 58, 80, 13),
         ResCtl(K::RadioButton, 8, "Asynchronous", 26, 72, 80, 13),
         ResCtl(K::CheckBox, 9, "Reverse Direction", 17, 94, 100, 13),
         ResCtl(K::PushButton, 1, "OK", 6, 112, 53, 14, kResCtlDefault),
         ResCtl(K::PushButton, 2, "Cancel", 66, 112, 53, 14)}));
}

ResTemplate DataFlowSpecDialog()
{
    return AtDialogPlace(ResDialog(
        8054, "Data Flow Specification", 133, 48,
        {ResCtl(K::CheckBox, 3, "Reverse Direction", 21, 8, 100, 13),
         ResCtl(K::PushButton, 1, "OK", 13, 28, 46, 14, kResCtlDefault),
         ResCtl(K::PushButton, 2, "Cancel", 73, 28, 46, 14)}));
}

ResTemplate LinkSpecDialog()
{
    return AtDialogPlace(ResDialog(
        8055, "Link Specification", 113, 130,
        {ResCtl(K::GroupBox, 3, "Visibility", 13, 4, 86, 100),
         ResCtl(K::RadioButton, 4, "Unspecified", 23, 16, 72, 13, kResCtlGroup),
         ResCtl(K::RadioButton, 5, "Global", 23, 30, 72, 13),
         ResCtl(K::RadioButton, 6, "Parameter", 23, 44, 72, 13),
         ResCtl(K::RadioButton, 7, "Field", 23, 58, 72, 13),
         ResCtl(K::RadioButton, 8, "Local", 23, 72, 72, 13),
         ResCtl(K::CheckBox, 9, "Shared", 23, 86, 72, 13),
         ResCtl(K::PushButton, 1, "OK", 6, 110, 46, 14, kResCtlDefault),
         ResCtl(K::PushButton, 2, "Cancel", 60, 110, 46, 14)}));
}
// ---- end of the object diagrams' link dialogs ------------------------------------------------

}  // namespace

std::vector<ResTemplate> BoochTemplates()
{
    return {
        ClassSpecDialog(),
        CategorySpecDialog(),
        ObjectSpecDialog(),
        RelationSpecDialog(8058, "Association Specification", 0),
        RelationSpecDialog(8059, "Using Relation Specification", 1),
        RelationSpecDialog(8060, "Has Relation Specification", 2),
        RelationSpecDialog(8061, "Inheritance Relation Specification", 3),
        AttributeSpecDialog(),
        OperationSpecDialog(),
        AdditionalSpecDialog(),
        SourceExtensionsDialog(),
        AttachClassDialog(),
        MessageSpecDialog(),
        DataFlowSpecDialog(),
        LinkSpecDialog(),
    };
}

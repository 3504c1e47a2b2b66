// DVDrawDoc: the document of one drawing.
//
// It owns three objects: the page specification (DrawingSpec, never null between construction and
// FreeData), the drawing (a shape collection in drawing order) and the tool prototypes (one shape
// per palette tool; tool n is the n-th shape). Its file is the stream header followed by one object
// image with exactly these three roots, named "DVDrawingSpec", "DVShapeCollection" and
// "DVShapeCollection"; the image is ASCII when the header's stream mode is 'A', else binary.
//
// A read that fails (a damaged or foreign file, roots of other classes) frees whatever it read and
// leaves a fresh specification with an empty drawing and the document's own prototypes, so that the
// document stays usable; saving goes through the framework's safe write, so that a failed save
// keeps the previous file byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "framework/dialog.h"
#include "framework/document.h"
#include "shapes/shpcol.h"

class DVDrawWindow;
class DVDrawCanvas;

// Commands the draw document answers.
enum : int16_t { kShowPageBreaksTag = 20121, kDrawingSizeTag = 20122 };

class DVDrawDoc : public DVFileDocument {
public:
    DVDrawingSpec* DrawingSpec = nullptr;
    DVShapeCollection* Drawing = nullptr;
    DVShapeCollection* ToolPrototypes = nullptr;

    DVDrawDoc();
    ~DVDrawDoc() override;

    // ---- document overrides
    long OnCommand(int16_t tag, int16_t shift, int16_t control) override;
    long OnUpdateMenus(DVTopLevelWindow* win, int16_t enable, int16_t* undoHandled) override;
    int32_t FreeData() override;
    int32_t ReadData() override;
    int32_t WriteData() override;
    int32_t ReadContents(DVStream& stream) override;
    int32_t WriteContents(DVStream& stream) override;
    const char* GetDocType() override { return "DVD"; }
    int CanPrint() override { return 1; }
    int CanPageSetup() override { return 1; }
    void Print() override;
    void PageSetupChanged() override;
    void SelectShape(int32_t id) override;
    void StoreIds(std::vector<int32_t>& ids) override;

    // What the drawing is to the user, for the box that tells that it could not be saved
    // (`Diagram "The Bank" of category "Top Level Category"`); empty: the file's name says it.
    virtual std::string SavedWhat() { return ""; }

    // ---- tools (a plain drawing has none)
    virtual int32_t GetToolCount() { return 0; }
    virtual DVShape* MakeToolPrototype(int32_t) { return nullptr; }
    virtual DVShape* GetTool() { return nullptr; }

    // ---- the drawing and its prototypes
    void SetDrawing(DVShapeCollection* drawing);
    DVShapeCollection* GetDrawing() const { return Drawing; }
    DVDrawingSpec* GetDrawingSpec() const { return DrawingSpec; }
    int32_t AddToolPrototypes();
    void AddToolPrototype(DVShape* shape);
    DVShape* GetToolPrototype(int32_t n);
    DVShape* CloneToolPrototype(int32_t n);
    // A new collection equal to the drawing, belonging to nobody, with its model references
    // cleared; null on failure.
    DVShapeCollection* DeepCopy();
    // Updates the drawing from its model objects; nothing without project data.
    void Refresh();

    // ---- what the canvas reads of the specification (world units)
    int32_t GetPageWidth() const;
    int32_t GetPageHeight() const;
    int32_t GetDrawingWidth() const;
    int32_t GetDrawingHeight() const;
    int32_t GetPagesAcross() const;
    int32_t GetPagesDown() const;
    bool ShowsPageBreaks() const;

    // ---- its window and canvas
    DVDrawWindow* GetDrawWindow() const;
    DVDrawCanvas* GetCanvas() const;
    void InvalidateCanvas();

private:
    void ShowPageBreaks();
    void EditDrawingSize();
    // Installs a fresh specification, an empty drawing and the document's own prototypes.
    void MakeEmpty();
    // Frees the three objects without touching any window.
    void Release();
    void CompletePrototypes();
};

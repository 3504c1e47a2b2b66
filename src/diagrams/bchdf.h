// DVBchDataFlowShp: a data flow of an object diagram, a short arrow on a link or a self link with a
// filled head at one end and a small circle at the other. It is attached, aligned and carried
// along as a message is; its only setting is its direction. Unlike a message's, its adornments are
// stored state, rewritten when the dialog changes the direction.
//
// DVBchDataFlowDlg: the Data Flow Specification dialog (resource 8054).
//
// Image layout (32-bit; class 65, 72 bytes): DVLineShape 0-67, ReverseDirection 68.
#pragma once

#include <cstdint>

#include "diagrams/bchmsg.h"
#include "diagrams/bchspcdg.h"
#include "shapes/line.h"

class DVBchDataFlowShp : public DVBchOnLinkShp {
public:
    ZZ_PERSISTENT(DVBchDataFlowShp, 65)
    ZZ_VIRTUAL_TYPE(DVBchDataFlowShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchDataFlowShp* o) { r.Part<DVLineShape>(o); }
    static void ZZfields(ZZfieldVisitor& v, DVBchDataFlowShp& o)
    {
        ZZfieldOf(v, "ReverseDirection", 68, ZZfmt::LU, o.ReverseDirection);
    }
    explicit DVBchDataFlowShp(ZZregTag t) : DVBchOnLinkShp(t) { ZZrecordLayout(this); }

    enum : int32_t { kHalfLength = 1500 };

    uint8_t ReverseDirection = 1;

    DVBchDataFlowShp();
    // The tool prototype: a horizontal arrow 3000 units long centred on the point, head at Origin.
    explicit DVBchDataFlowShp(const DVWPoint& center);
    DVBchDataFlowShp(const DVBchDataFlowShp& other);
    ~DVBchDataFlowShp() override;

    DVShape* Clone() override;
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    using DVLineShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;

    DVShape* CreateNameLabel();
    uint8_t GetReverseDirection() const { return ReverseDirection; }
    void SetReverseDirection(uint8_t reverse) { ReverseDirection = reverse; }
    // The head and circle from ReverseDirection.
    void SetAdornments();
};

class DVBchDataFlowDlg : public DVBchChoiceDlg {
public:
    enum { kReverse = 3 };

    DVBchDataFlowDlg(DVBchDataFlowShp* flow, bool readOnly, char* changed);

    int32_t LoadControls();
    int32_t StoreControls();

protected:
    void Load() override { LoadControls(); }
    void Store() override { StoreControls(); }

private:
    DVBchDataFlowShp* flow_;
};

void RegisterBchDataFlowClasses();

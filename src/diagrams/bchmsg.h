// DVBchMsgShp: a message of an object diagram, a short arrow lying on a link or a self link. It
// keeps its own centre and length but stays parallel to a straight link, its Origin on the side of
// the link's Origin, and follows the link when the link moves. Its kind (Simple, Synchronous,
// Balking, Timeout, Asynchronous) shows through the head and a mark; ReverseDirection turns the
// head towards Origin. The line's adornments are derived from the two fields before every drawing.
//
// DVBchMsgDlg: the Message Specification dialog (resource 8053).
//
// DVBchOnLinkShp: what a message and a data flow share as arrows placed on a link: located at
// their centre, attached to the link under them when dropped, and turned parallel to it whenever
// their bounds change. It adds no data, so the image layout of either is that of DVLineShape plus
// its own fields.
//
// Image layout (32-bit; class 66, 72 bytes): DVLineShape 0-67, MsgSync 68, ReverseDirection 69.
#pragma once

#include <cstdint>

#include "diagrams/bchspcdg.h"
#include "shapes/line.h"

class DVBchOnLinkShp : public DVLineShape {
public:
    using DVLineShape::DVLineShape;

    int IsDragCreated() override { return 0; }
    int IsCreateSizeValid(DVWindow* window, DVShapeCollection* collection) override;
    void GetLocation(DVWPoint& out) override;
    using DVLineShape::SetBounds;
    void SetBounds(const DVWPoint& p1, const DVWPoint& p2) override;
    void TransformBounds(const DVWPoint& p1, const DVWPoint& p2) override;
    void DropOnto(DVWindow* window, DVShapeCollection* collection) override;

    void Place();
};

class DVBchMsgShp : public DVBchOnLinkShp {
public:
    ZZ_PERSISTENT(DVBchMsgShp, 66)
    ZZ_VIRTUAL_TYPE(DVBchMsgShp)
    static constexpr std::nullptr_t ZZfirstPtr = nullptr;
    static void ZZparts(ZZpartRecorder& r, const DVBchMsgShp* o) { r.Part<DVLineShape>(o); }
    static void ZZfields(ZZfieldVisitor& v, DVBchMsgShp& o)
    {
        ZZfieldOf(v, "MsgSync", 68, ZZfmt::LU, o.MsgSync);
        ZZfieldOf(v, "ReverseDirection", 69, ZZfmt::LU, o.ReverseDirection);
    }
    explicit DVBchMsgShp(ZZregTag t) : DVBchOnLinkShp(t) { ZZrecordLayout(this); }

    enum : uint8_t { kSimple = 0, kSynchronous = 1, kBalking = 2, kTimeout = 3, kAsynchronous = 4 };
    enum : int32_t { kHalfLength = 1500, kMark = 500, kClockOffset = 750, kHookHead = 850 };

    uint8_t MsgSync = 0;
    uint8_t ReverseDirection = 0;

    DVBchMsgShp();
    // The tool prototype: a horizontal arrow 3000 units long centred on the point.
    explicit DVBchMsgShp(const DVWPoint& center);
    DVBchMsgShp(const DVBchMsgShp& other);
    ~DVBchMsgShp() override;

    DVShape* Clone() override;
    DVCommand* DoubleClick(DVWindow* window, const DVWPoint& point, DVShapeCollection* collection) override;
    // The name typed into the label follows the rule of every name field.
    void ChildTextChanged(DVShape* child, DVDocument* document) override;
    using DVLineShape::NewTypingCommand;
    DVCommand* NewTypingCommand(DVWindow* window, DVShapeCollection* collection) override;
    void DrawShape(DVWindow* window, const DVWRect* clip) override;
    void GetViewBounds(DVWRect& out, DVWindow* window) override;

    void SetLineEnds();
    // The two strokes of the Synchronous cross: a0-a1 and b0-b1.
    void GetSyncCross(DVWPoint& a0, DVWPoint& a1, DVWPoint& b0, DVWPoint& b1);
    // The Balking hook: the half circle in r from p to q and the head polygon (4 points).
    void GetBalkingHook(DVWRect& r, DVWPoint& p, DVWPoint& q, DVWPoint* head);
    // The Timeout clock: the face and the two hands, each from the centre.
    void GetTimeoutClock(DVWRect& face, DVWPoint& centre, DVWPoint& hand1, DVWPoint& hand2);
    DVShape* CreateNameLabel();

    uint8_t GetMsgSync() const { return MsgSync; }
    void SetMsgSync(uint8_t sync) { MsgSync = sync; }
    uint8_t GetReverseDirection() const { return ReverseDirection; }
    void SetReverseDirection(uint8_t reverse) { ReverseDirection = reverse; }
};

class DVBchMsgDlg : public DVBchChoiceDlg {
public:
    enum { kFirstSync = kFirstChoice, kLastSync = 8, kReverse = 9 };

    DVBchMsgDlg(DVBchMsgShp* msg, bool readOnly, char* changed);

    int32_t LoadControls();
    int32_t StoreControls();

protected:
    void Load() override { LoadControls(); }
    void Store() override { StoreControls(); }

private:
    DVBchMsgShp* msg_;
};

// What messages and data flows share: attaching to the link or self link under the shape's
// centre (nothing when it has a parent already), and turning the shape parallel to a straight
// parent about its own centre, keeping its length. A parent shorter than 1 unit has no direction:
// the shape is then left as it is.
void DVBchAttachToLink(DVLineShape* shape, DVWindow* window, DVShapeCollection* collection);
void DVBchAlignWithLink(DVLineShape* shape);

void RegisterBchMsgClasses();

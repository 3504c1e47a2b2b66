// A responder that answers each question by a function of the test, which may act first (let
// another program go, change a file) as a user may while a box waits.
#pragma once

#include <functional>
#include <utility>

#include "platform/toolkit/drive.h"

class AnswerBy : public XvtResponder {
public:
    explicit AnswerBy(std::function<XvtAnswer(const XvtQuestion&)> fn) : fn_(std::move(fn)) {}
    XvtAnswer Answer(const XvtQuestion& q) override { return fn_(q); }

    // A click on the ask's button b (1, 2, 3).
    static XvtAnswer Button(ASK_RESPONSE b)
    {
        XvtAnswer a;
        a.cancel = false;
        a.button = b;
        return a;
    }

private:
    std::function<XvtAnswer(const XvtQuestion&)> fn_;
};

#pragma once
// What the order form tells the body of the trade panel.

class BodyDelegate {
public:
    virtual ~BodyDelegate() = default;
    // An order was accepted.
    virtual void OnWtSuccess() = 0;
    // Money moved between fund accounts: the list of them beside the money page is out of date.
    virtual void OnFundsMoved() {}
};

#pragma once

class QString;

// The batch sequence as the dialer sees it: where a failed batch send is reported, and where a successful one goes on.
class DialSteps {
public:
    virtual ~DialSteps() = default;
    // Position of the passenger being dialed; -1 when there is none (or it has left the list).
    virtual int DialRow() const = 0;
    virtual void DialStepDone(int mode) = 0;
    // A batch send was refused (the message shown says why): the sequence stands where it is.
    virtual void DialStepFailed(const QString& message) = 0;
};

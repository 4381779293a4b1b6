#pragma once

namespace confserver {

// Told by the store when a meeting stops running (terminated, deleted, set
// to another status), so that what hangs on the meeting elsewhere goes with
// it: a whiteboard server keeps the meeting's board until then.
class IMeetingEndListener
{
public:
    virtual ~IMeetingEndListener() = default;
    virtual void meetingEnded(int meetingNumber) = 0;
};

} // namespace confserver

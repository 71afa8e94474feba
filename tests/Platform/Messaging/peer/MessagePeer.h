#pragma once
// Commands of the message peer that the messaging tests start and steer.
// The peer writes "<window handle> <registered numbers...>\n" to the file named
// by its first argument (through a temporary name), then runs its loop until a
// WM_QUIT arrives; its exit code is that message's WParam.

#include "Platform/Messaging/Messaging.h"

namespace MessagePeer {

using Platform::WM_USER;

// Result: WParam + LParam.
constexpr uint32_t Echo = WM_USER + 1;
// Sleeps WParam ms of real time, result 7.
constexpr uint32_t Sleep = WM_USER + 2;
// ReplyMessage(WParam), then sleeps LParam ms; remembers that it finished.
constexpr uint32_t EarlyReply = WM_USER + 3;
// Sends CallBackMsg (LParam, 0) to window WParam and answers that result + 1.
constexpr uint32_t CallBack = WM_USER + 4;
constexpr uint32_t CallBackMsg = WM_USER + 10;
// Posts PostBackMsg (LParam, 0) to window WParam; result 1 when posted.
constexpr uint32_t PostBack = WM_USER + 5;
constexpr uint32_t PostBackMsg = WM_USER + 11;
// Posted: adds WParam to a sum. Sent Query answers the sum * 1000 + the number
// of posts, plus 1000000 once an EarlyReply handler finished.
constexpr uint32_t Add = WM_USER + 6;
constexpr uint32_t Query = WM_USER + 7;

}  // namespace MessagePeer

// The SMS gateway client: the `Sk…` functions both programs call. The gateway is an HTTP service;
// one session (the shop's account) is open at a time for the whole program, from a successful
// SkInit to SkLogout. Every function blocks for at most the configured time-outs of cloud.ini
// per address it tries, and may be called from any thread (one call at a time goes through).
//
// Texts are handed over as 8-bit texts in GB18030, as the shop's SMS log keeps them.
//
// The protocol. Each operation is one POST to
//     http://<server>/sk/<operation>          (or the server's own http(s):// address)
// whose body is form fields ("application/x-www-form-urlencoded; charset=GB18030": each value is
// its GB18030 bytes, percent-encoded). The answer is text in GB18030, one "name=value" a line
// (values percent-encoded the same way), the first line "result=<code>"; 0 means done.
//
//     login     user, pass                       result, session
//     send      session, kind, mobiles, content  result, accepted, refused   (numbers, one a line)
//               [key, batch]                     a key and batch answered before: the first
//                                                answer again, nothing sent
//     balance   session                          result, balance             (in tenths of a message)
//     password  session, pass                    result
//     check     session, content                 result, reason
//     logout    session                          result
//
// `mobiles` holds the numbers one a line (CR LF or LF between them). A server that does not
// answer (no connection, a time-out, an answer that is not of this form) gives -1.
#pragma once

namespace shop::cloud {

// Result of every call that got no answer from the gateway.
inline constexpr int kSmsNoAnswer = -1;

// Opens the session: `servers` is a list of "host:port" (or http(s) addresses) joined by ';',
// tried in order until one answers. `user` and `pass` are the shop's account. The other
// arguments are the gateway's (0, "", 0, "", ""). 0: logged in.
int SkInit(const char* servers, const char* user, const char* pass, int, const char*, int, const char*, const char*);
// Sends `content` to the numbers in `mobiles` (one a line; `kind` 101 for a plain message). The
// numbers the gateway took and those it refused are written into the two buffers, each at most
// as many bytes as its length says, without a terminating zero unless there is room; on return
// the lengths hold the bytes written. 0: sent; 7061: some or all numbers refused; 7001: the data
// did not check; -2: no number or no text.
int SkMultiSend(int kind, const char*, const char*, const char* mobiles, const char* content, char* accepted,
                char* refused, int* acceptedLength, int* refusedLength);
// SkMultiSend of one batch of a larger send: `key` names the send, `batch` the batch within it.
// A batch asked again under the same key and number (after a crash or a lost answer) is answered
// by the gateway from its first answer and goes out only if it never arrived.
int SkMultiSendBatch(const char* key, int batch, int kind, const char* mobiles, const char* content, char* accepted,
                     char* refused, int* acceptedLength, int* refusedLength);
// Messages left on the account, in tenths: `*balance` receives it. 0: read.
int SkQueryAccu(int* balance);
// Changes the account's password. 0: changed.
int SkModifyPwd(const char* password);
// Asks whether the gateway takes `content`: 0 yes; -1 no session (or no answer); another code:
// refused, with the reason written into `reason` (at most `reasonSize` bytes, zero-terminated).
int SkCheckContent(const char* content, char* reason, int reasonSize = 256);
// Ends the session. 0: ended (also when none was open).
int SkLogout();

// True between a successful SkInit and SkLogout.
bool smsSessionOpen();

} // namespace shop::cloud

/*
 * Property tag numbers that both readers of stored messages look up, so a data file's item and a
 * message file answer the same questions. MessageContent.cpp passes these numbers to
 * MessageProperties and AttachmentProperties.
 */
#pragma once
// The property tag numbers (without their type) that the readers of stored
// messages look up, whichever file they come from.
#include <cstdint>

namespace pendrel::outlook::tags {

constexpr uint32_t kMessageClass = 0x001a;
constexpr uint32_t kSubject = 0x0037;
constexpr uint32_t kClientSubmitTime = 0x0039;
// The raw Internet header block; headerDate() reads its Date line to find the offset the sender
// wrote with.
constexpr uint32_t kTransportMessageHeaders = 0x007d;
// The three sent-representing tags are read only when the matching sender tag is absent.
constexpr uint32_t kSentRepresentingName = 0x0042;
constexpr uint32_t kSentRepresentingAddressType = 0x0064;
constexpr uint32_t kSentRepresentingAddress = 0x0065;
// Its values are compared with the kinds below. recipientsOf keeps only the low four bits before
// comparing, while recipientLine compares the whole value.
constexpr uint32_t kRecipientType = 0x0c15;
constexpr uint32_t kSenderName = 0x0c1a;
constexpr uint32_t kSenderAddressType = 0x0c1e;
constexpr uint32_t kSenderAddress = 0x0c1f;
constexpr uint32_t kDisplayCc = 0x0e03;
constexpr uint32_t kDisplayTo = 0x0e04;
constexpr uint32_t kDeliveryTime = 0x0e06;
constexpr uint32_t kPlainBody = 0x1000;
constexpr uint32_t kRtfCompressed = 0x1009;
constexpr uint32_t kHtmlBody = 0x1013;
constexpr uint32_t kInternetReferences = 0x1039;
constexpr uint32_t kInternetMessageId = 0x1035;
constexpr uint32_t kInReplyTo = 0x1042;
constexpr uint32_t kDisplayName = 0x3001;
constexpr uint32_t kAddressType = 0x3002;
constexpr uint32_t kEmailAddress = 0x3003;
constexpr uint32_t kSmtpAddress = 0x39fe;
constexpr uint32_t kAttachData = 0x3701;
constexpr uint32_t kAttachFileName = 0x3704;
constexpr uint32_t kAttachMethod = 0x3705;
constexpr uint32_t kAttachLongFileName = 0x3707;
constexpr uint32_t kAttachMimeTag = 0x370e;
constexpr uint32_t kAttachContentId = 0x3712;
// htmlCharsetOf tries this Internet code page before the HTML's own declaration, and
// kMessageCodePage last.
constexpr uint32_t kInternetCodePage = 0x3fde;
constexpr uint32_t kMessageCodePage = 0x3ffd;

// Recipient kinds (kRecipientType).
constexpr uint32_t kRecipientTo = 1;
constexpr uint32_t kRecipientCc = 2;
constexpr uint32_t kRecipientBcc = 3;

// Attachment methods (kAttachMethod): an attached message.
constexpr uint32_t kAttachEmbeddedMessage = 5;

} // namespace pendrel::outlook::tags

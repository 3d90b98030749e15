// Which header fields of a message read in full feed its tokens, and how.
//
// Left out: the fields the receiving system adds when it files the message
// (its own Received line, the topmost; Delivered-To, Return-Path,
// X-Original-To; a mailbox's Status, X-Status, X-Keywords, X-UID,
// Content-Length, Lines) and verdicts, ours (X-Brenwick-Score, X-Spam-*) or
// anyone's (X-Spam*, X-Virus*): they tell where a message was kept or what a
// filter thought of it, and a dictionary that learned them would learn the
// mailbox, not the mail.
// Message-ID gives only its domain, as "mid:" and the domain: its left part
// is unique to one message.
// Every other field gives its name and the words of its value, its encoded
// words decoded. The recipients' words (To, Cc) are tagged with their
// field's name ("To:list@example.org" splits into "To:list" and
// "To:example.org"): who a message was sent to tells mailing lists and
// private mail from the addresses spam is sent to, and the same words in a
// body or a From field say something else. Measured, tagging them gained 5
// points of spam caught on the time-ordered split at 0.5% of ham lost and
// held the cross-validation; tagging From, Reply-To, Sender or Received as
// well lost on both.
#pragma once

#include <string>
#include <string_view>

#include "message/full/mime_entity.h"

namespace brenwick {

class TokenCounts;

// Whether the field is left out. `topmostReceived`: the field is the first
// Received field of the header.
bool IsLeftOutField(std::string_view name, bool topmostReceived);

// Counts the tokens of the top-level header's fields; scratch is working
// room for decoded values.
void AddHeaderTokens(const MimeEntity& message, TokenCounts& tokens, std::string& scratch);

}  // namespace brenwick

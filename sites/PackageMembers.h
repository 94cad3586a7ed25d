#pragma once
// Site package members: the member kinds a package may hold, where each
// kind's stored text lives in the site record, and the package cipher.
//
// A package is a ZIP archive named SiteName + ".dat" in the Sites folder;
// each member is named SiteName + "." + extension, the extension giving its
// kind. Every kind except the category lists (.cat .ca0 .caa) and .cod is
// stored enciphered.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sites/SitesR.h"

namespace quillon {

// One member kind. Exactly one of text and page applies: text points at the
// record's member text, page (>= 0) names a script page; .prb has neither
// (only its presence counts).
struct MemberKind {
    std::string_view ext; // without the dot, lower case ("sub", "1", "cat")
    std::string SitesR::*text = nullptr;
    int page = -1;
    bool plain = false; // stored as plain text (category lists, .cod)
};

// Every kind in the order the loader takes them: .sub, pages 1 to 30, 98,
// 99, 150 to 159, .zam .sss .cod .aff .ref .cat .ca0 .caa .exb .are .scr .os
// .typ .ins .cou .rel .sta .err .lng .prb .exp .val .siz .mon .lan .bet.
const std::vector<MemberKind>& MemberKinds();

// The kind of an extension (with or without the leading dot; letter case is
// ignored). "sub" is page 0; an extension made only of digits names the page
// of that number when 0 to 200 (pages outside the loader's list are still
// read through ReadMember; their ext is empty). nullopt for anything else.
std::optional<MemberKind> FindMemberKind(std::string_view ext);

// True for the kinds stored as plain text: cat, ca0, caa, cod.
bool IsPlainMemberExt(std::string_view ext);

// The stored text of a kind in a record; nullptr for .prb.
std::string* MemberText(SitesR& site, const MemberKind& kind);
const std::string* MemberText(const SitesR& site, const MemberKind& kind);

// The member file name SiteName + "." + ext.
std::string MemberFileName(std::string_view siteName, std::string_view ext);
// Splits a member file name (any folder part dropped) into site name and
// extension at the last dot. False when there is no dot.
bool SplitMemberFileName(std::string_view memberFile, std::string& siteName, std::string& ext);

// --- Package cipher -------------------------------------------------------
// The built-in values of the Package_Key and Package_Default_Key settings.
inline constexpr std::string_view kBuiltInPackageKey = "Qn7Rk2Wp9Lx4Vb6H";
inline constexpr std::string_view kBuiltInDefaultKey = "QnDef07";

// The key members are read with: packageKey, or defaultKey when packageKey
// is empty, or the built-in default key when both are empty.
std::string EffectivePackageKey(std::string_view packageKey, std::string_view defaultKey);

// Deciphers stored bytes b1..bn into n - 1 plain bytes: prev = b1; for each
// following byte c = b XOR next key character (cycling); plain = c - prev
// when prev < c, else c - prev + 255; prev = b. Fewer than 2 bytes give "".
// An empty key is treated as the built-in default key.
std::string DecipherMember(std::string_view stored, std::string_view key);

// The inverse with a chosen first byte. Plain bytes must be 1 to 255: a NUL
// byte cannot be enciphered and gives nullopt. An empty key is treated as
// the built-in default key.
std::optional<std::string> EncipherMember(std::string_view plain, std::string_view key,
                                          unsigned char firstByte);

} // namespace quillon

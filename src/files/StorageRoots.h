#pragma once
// The two storage roots and the card check every writer makes. Paths are
// compared in one form, absolute and normal, so that a relative path, one
// with "..", a trailing slash or a symlinked card root all name the same card.
//
// Every call reads the environment (and, for the card root, "/proc/mounts")
// again; the one thing remembered is where a symlinked card root last led,
// so that a path through its target is still known as the card's once the
// card is away. Any thread may call these.

#include <string>
#include <system_error>

namespace orvl::storage {

// ORVL_INTERNAL when set (even when empty), else "/data/UserContent"; absolute and normal.
std::string internalRoot();
// ORVL_EXTERNAL when set, else the first mount point under "/media/" in
// "/proc/mounts", else "/media" (which also means: no card); absolute and normal.
std::string externalRoot();

// Whether `path` is `root` or lies below it, by whole names; both absolute and normal.
bool isUnder(std::string const& path, std::string const& root);

// The path absolute (from the current folder), with no ".", "..", doubled or
// trailing slash; empty stays empty. It names the file the system opens: a
// ".." after a link leaves the link's target (its text followed, even when
// the target is away), after anything else it drops the name before it; the
// other names stay as written, links included.
std::string normalPath(std::string const& path);

// True when `path` lies on the card while no card is there to take it: none
// is mounted (the card root is "/media") or the card root is not a folder (a
// mount that failed, a card taken away). What were written there would land
// on the unit's own disk, under the bare mount point. A path whose ".." is
// taken from a folder on the card that is not there lies on the card too.
bool cardMissingFor(std::string const& path);

// Whether `path` (absolute and normal) lies in the internal storage, under
// the card root, or where the card root was last seen to lead.
bool inStorageRoots(std::string const& path);

// The folder and its parents, as std::filesystem::create_directories makes
// them, unless it lies on a card that is away (then false, with
// std::errc::no_such_device in `ec`, and nothing made). True when the folder
// is there afterwards.
bool makeFolders(std::string const& folder, std::error_code& ec);

// The card that holds `path`, as a text that stays the same for as long as
// that card does: its volume's serial for a mounted card, or the card folder's
// own identity for a card that is a plain folder (a desktop's stand-in).
// Empty when the path is not on the card, no card is there or it cannot tell.
std::string cardIdentity(std::string const& path);
// Whether the card a save began on (`card`, as cardIdentity gave it then) no
// longer holds `path`: no card is there, or another is in the slot (a card
// that cannot tell itself now is taken for another). With `card` empty (the
// path was off the card, or the card could not tell itself) only whether the
// card is missing. A path off the card has no card to lose.
bool cardGoneFrom(std::string const& path, std::string const& card);
// The serial of the file system on `device` (FAT, exFAT, ext2 to ext4) as
// "fat:XXXX-XXXX", "exfat:XXXX-XXXX" or "ext:<uuid>"; empty when it cannot
// be read or is of another kind.
std::string volumeSerialOf(std::string const& device);
// The device of the last mount at `point` in a mounts table, decoded; empty when none.
std::string mountDeviceIn(std::string const& mountsFile, std::string const& point);

// `path` normal, with the card root (or the internal root) spelled as where
// it leads, or last led: one folder named through the root's link and
// through where it led has one spelling.
std::string oneSpelling(std::string const& path);

// The card root when no card is mounted.
inline constexpr char const* kNoCardRoot = "/media";
// The words of a refused write onto a missing card, for error texts.
inline constexpr char const* kNoCardError = "no SD card";

// The first mount point beginning "/media/" in a mounts table, with the
// table's octal escapes (a space is written "\040") decoded; empty when none
// or when the file does not open.
std::string mediaMountIn(std::string const& mountsFile);
// Decodes the "\ooo" escapes the kernel writes in mount tables.
std::string decodeMountEscapes(std::string const& field);

}  // namespace orvl::storage

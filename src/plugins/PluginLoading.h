#pragma once
// Plug-in files on the card run from copies in RAM. The host keeps a file
// open and its catalogue instance alive only while something uses it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "plugins/FxPlugin.h"
#include "clap/ClapAbi.h"

namespace orvl {

// One opened plug-in file; all null when opening failed.
struct OpenPluginFile {
    void* handle = nullptr;
    clap_plugin_entry_t const* entry = nullptr;
    clap_plugin_factory_t const* factory = nullptr;
};

// Guards the sources, the load notice, the open files and the records' load state.
std::mutex& loadLock();

// Pairs a RAM folder with the card folder its files were copied from.
void setPluginSource(std::string const& localFolder, std::string const& cardFolder);
// Called (name, false) before and (name, true) after a load on the catalogue thread.
void setPluginLoadNotice(std::function<void(std::string const&, bool)> notice);
// The current load notice (a copy); the caller holds the load lock.
std::function<void(std::string const&, bool)> loadNotice();
// The card file a RAM copy came from, or empty. The caller holds the load lock.
std::string cardCopyOf(std::string const& localPath);

// The caller holds the load lock. Opens a file once, however many paths lead
// to it (files are known by their canonical path); later calls give the same
// record (a failed file is not tried again until it is closed).
OpenPluginFile const& openPluginFile(std::string const& ramPath);
// Brings a missing RAM copy back from the card. The caller holds the load lock.
void copyBack(std::string const& ramPath);
// Whether the file is open; deinitialises and closes it. The caller holds the load lock.
bool isPluginFileOpen(std::string const& ramPath);
void closePluginFile(std::string const& ramPath);

// A record for one plug-in of an opened file, with its live instance and the
// information read from it; null when the instance cannot be created. Kind:
// 0 effect, 1 instrument, 2 process. The folder scan lists each plug-in so.
std::unique_ptr<FxPlugin> listCardPlugin(std::string const& path, clap_plugin_factory_t const* factory,
                                         clap_plugin_descriptor_t const& desc, int kind);

// Milliseconds of the host's clock, truncated to 32 bits. Tests set their own
// clock (null: the steady clock again); it must outlive its use.
std::uint32_t hostMillis();
void setHostClock(Clock const* clock);

// The process's resident bytes; 0 when they cannot be read.
std::uint64_t hostResidentBytes();

// Whether two paths name one file (same device and inode).
bool sameFile(std::string const& a, std::string const& b);

}  // namespace orvl

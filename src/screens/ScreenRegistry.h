#pragma once
// The openers of screens that one family builds and others open: the Main
// screen's keys into the browsers and the program screens, the small windows
// over the sequence, the mixer's pages, the save screens. Each family fills
// its entries when it is installed (screens/all/InstallAll.h); a kind nobody
// filled opens nothing.
//
// A kind that is opened with a request (what a save screen saves, the slot an
// effect browser fills) is named by an OpenKey of its request type, next to
// that type: its opener and every opening agree on the type at compile time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include "screens/Screen.h"
#include "ui/ScreenId.h"

namespace orvl {

class ScreenHost;

// How a screen is to open. Each opener reads what its kind needs.
struct OpenArgs {
    // What the opener shows of its kind: the screen itself, its action menu,
    // the question before deleting what it edits, or the window that picks which one it shows.
    enum class Purpose { show, actions, remove, pick };
    Purpose purpose = Purpose::show;
    int value = 0;      // a page, a slot, a tab or a pad
    bool flag = false;  // a switch of the opening (assign what is added, close on a key's release)
};

// The front panel's mode a base screen stands in: the sequence screens, the
// program screens (whose picked program plays), the sample editor.
enum class ModeGroup { other, sequence, program, sample };

// What the host keeps of a base screen besides its maker.
struct BaseInfo {
    ModeGroup group = ModeGroup::other;
    std::string undoName;  // of an edit on it when the screen names none itself; empty: "Edit"
    bool late = false;     // made after the others, once the armed track is picked
};

// A kind whose opener takes a request of type R.
template <class R>
struct OpenKey {
    ScreenId id;
};

// Whether a kind's request may be left out: opened by its id alone, the
// opener gets R{} (a null pointer, an empty optional, a variant's monostate).
template <class R>
struct OpenRequestOptional : std::is_pointer<R> {};
template <class T>
struct OpenRequestOptional<std::optional<T>> : std::true_type {};
template <class... T>
struct OpenRequestOptional<std::variant<std::monostate, T...>> : std::true_type {};

class ScreenRegistry {
public:
    using Opener = std::function<void(ScreenHost&, OpenArgs const&)>;
    using BaseMaker = std::function<std::unique_ptr<IScreen>(ScreenHost&)>;
    template <class R>
    using RequestOpener = std::function<void(ScreenHost&, OpenArgs const&, R const&)>;

    // The opener of a kind opened without a request; an empty one clears
    // every opener of the kind.
    void set(ScreenId id, Opener opener);
    // The opener of a kind's requests of one type (a kind may take several,
    // one opener each); an empty one clears it.
    template <class R>
    void add(OpenKey<R> key, std::type_identity_t<RequestOpener<R>> opener) {
        if (!opener) {
            erase(key.id, typeid(R));
            return;
        }
        put(key.id, typeid(R), OpenRequestOptional<R>::value,
            [fn = std::move(opener)](ScreenHost& host, OpenArgs const& args, void const* request) {
                if (request)
                    fn(host, args, *static_cast<R const*>(request));
                else if constexpr (OpenRequestOptional<R>::value)
                    fn(host, args, R{});
            });
    }
    bool has(ScreenId id) const;
    // Runs the kind's opener for no request, else one whose request may be
    // left out; false when there is none.
    bool open(ScreenId id, ScreenHost& host, OpenArgs const& args = {}) const;
    // Runs the kind's opener of that request type, else its opener for no
    // request (which does without it); false when there is neither.
    template <class R>
    bool open(OpenKey<R> key, ScreenHost& host, std::type_identity_t<R> const& request, OpenArgs const& args = {}) const {
        return run(key.id, typeid(R), &request, host, args);
    }

    // A base screen a family makes (kept under its kind and shown by goTo):
    // the host makes each one when it builds its screens, in the order given
    // (the late ones after the others).
    void setBase(ScreenId id, BaseMaker make, BaseInfo info = {});
    std::vector<ScreenId> bases() const;
    std::unique_ptr<IScreen> makeBase(ScreenId id, ScreenHost& host) const;
    // A kind with no base entry has the default info.
    BaseInfo const& baseInfo(ScreenId id) const;
    // The undo name of edits on a kind that is no base screen (a base screen's is in its info).
    void setUndoName(ScreenId id, std::string name);
    // Empty when the kind has none.
    std::string const& undoName(ScreenId id) const;

private:
    using Run = std::function<void(ScreenHost&, OpenArgs const&, void const*)>;
    struct Entry {
        bool optional = false;  // runs without a request too
        Run run;
    };
    void put(ScreenId id, std::type_index type, bool optional, Run run);
    void erase(ScreenId id, std::type_index type);
    bool run(ScreenId id, std::type_index type, void const* request, ScreenHost& host, OpenArgs const& args) const;

    std::map<int, std::map<std::type_index, Entry>> openers_;  // by kind, then request type (void: none)
    struct Base {
        ScreenId id;
        BaseMaker make;
        BaseInfo info;
    };
    std::vector<Base> bases_;
    std::map<int, std::string> undoNames_;  // the kinds that are no base screens
};

}  // namespace orvl

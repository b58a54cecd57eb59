/*
 * Pins down the starting values of a plain Project and the rules for adding to it, naming,
 * sorting, finding and copying. The tests build their own Project, so ids start from 1 in each,
 * and some write the expected ids out. Programs, sequences and samples draw on one counter, so an
 * id alone does not tell the kind, and lookups are made per kind. Several tests run a table of
 * cases through one loop, where a new edge case is one more row.
 */
#include <gtest/gtest.h>

#include "model/AudioPool.h"
#include "model/Project.h"

using namespace orvl;

TEST(Project, NewProjectDefaults) {
    Project p;
    EXPECT_EQ(p.name, "New Project");
    EXPECT_EQ(p.bpm, 90.0);
    EXPECT_FALSE(p.bpmIsMaster);
    EXPECT_EQ(p.timeSig, (TimeSignature{4, 4}));
    EXPECT_EQ(p.tcStrength, 1.0f);
    EXPECT_EQ(p.qlinkBanksOn, 1);
    EXPECT_FALSE(p.qlinksSetUp);
    EXPECT_TRUE(p.samples.empty());
    EXPECT_TRUE(p.programs.empty());
    EXPECT_TRUE(p.sequences.empty());
    // Songs exist from the start, unlike programs and sequences, so a song slot can be indexed
    // without adding it first.
    ASSERT_EQ(p.songs.size(), 32u);
    for (Song const& s : p.songs) {
        EXPECT_EQ(s.name, "(unnamed)");
        EXPECT_TRUE(s.steps.empty());
        EXPECT_FALSE(s.loop);
        EXPECT_EQ(s.loopFirst, 0);
        EXPECT_EQ(s.loopLast, -1);
    }
    PadPerformSettings const& pp = p.padPerform;
    EXPECT_EQ(pp.type, PPType::Notes);
    EXPECT_EQ(pp.scale, 1);
    EXPECT_EQ(pp.root, 0);
    EXPECT_EQ(pp.octave, 2);
    EXPECT_EQ(pp.scaleChord, 0);
    EXPECT_EQ(pp.chromaticChord, 0);
    EXPECT_EQ(pp.customMask, 145);
    EXPECT_EQ(pp.customInversion, 0);
    EXPECT_EQ(pp.progressionName, "");
    EXPECT_EQ(pp.banks, PPBanks::RootNote);
    EXPECT_EQ(pp.order, PPOrder::AsPlayed);
    EXPECT_EQ(pp.rollVelocity, PPRollVel::None);
    EXPECT_EQ(pp.roll, 0);
    EXPECT_EQ(pp.rollRandom, 0.0f);
    EXPECT_EQ(pp.velocityRandom, 0.0f);
    EXPECT_TRUE(pp.aftertouch);
    EXPECT_EQ(p.mainLevel, 1.0f);
    EXPECT_EQ(p.mainComp, (MainComp{0.69f, 0.41f, 0.11f, 0.0f, 0.0f, 1.0f}));
    // The counter starts at 0 and the first id handed out is 1, which leaves 0 free to mean no
    // object; looking up program 0 gives null.
    EXPECT_EQ(p.lastId, 0u);
    for (FxSlot const& s : p.mainFx)
        EXPECT_TRUE(s.empty());
    for (MixChannel const& c : p.channels)
        EXPECT_EQ(c, MixChannel{});
    // The comparison with a default-built channel would still pass if the defaults themselves
    // changed, so two of them are also checked as plain numbers.
    EXPECT_EQ(p.channels[0].outDest, 2);
    EXPECT_EQ(p.channels[0].outBits, 3);
    for (MixBus const& b : p.buses)
        EXPECT_EQ(b, MixBus{});
    for (MixOut const& o : p.usbOuts)
        EXPECT_EQ(o, MixOut{});
}

// The model holds no effects of its own: a new project's come from newProject().
TEST(Project, DefaultReturnsAreEmptyAtUnityLevel) {
    Project p;
    for (int r = 0; r < 4; ++r) {
        FxReturn const& ret = p.returns[r];
        EXPECT_EQ(ret.level, 1.0f);
        EXPECT_EQ(ret.pan, 0.0f);
        EXPECT_FALSE(ret.mute);
        EXPECT_FALSE(ret.solo);
        EXPECT_EQ(ret.outDest, 2);
        EXPECT_EQ(ret.outSub, 0);
        EXPECT_EQ(ret.outBits, 3);
        EXPECT_TRUE(ret.name.empty());
        EXPECT_TRUE(ret.fx[0].empty());
        EXPECT_TRUE(ret.fx[1].empty());
    }
    // With no name stored, the label is made from the index plus one.
    EXPECT_EQ(p.returnName(0), "Return 1");
}

TEST(Project, DefaultQLinkAssignments) {
    Project p;
    for (int slot = 0; slot < kQLinkSlots; ++slot) {
        QLinkSlot const& q = p.qlinks[slot];
        SCOPED_TRACE(slot);
        // Controls repeat every 8 slots. Controls 0 and 4 have the same assignment in every group,
        // while the other six are assigned only in the first group and stay at 0 after it.
        int const control = slot % 8;
        int want = 0, set = 0;
        if (control == 0)
            want = 1;
        else if (control == 4)
            want = 15;
        else if (slot < 8) {
            want = 13;
            // Closes the gap left by control 4: controls 1, 2, 3 give 0, 1, 2 and controls 5, 6, 7
            // give 3, 4, 5.
            set = control < 4 ? control - 1 : control - 2;
        }
        EXPECT_EQ(q.t, want);
        EXPECT_EQ(q.set, set);
        EXPECT_FALSE(q.on);
        EXPECT_EQ(q.pad, -1);
        EXPECT_EQ(q.trk, -1);
        EXPECT_EQ(q.idx, 0);
        EXPECT_EQ(q.fx, 0);
        EXPECT_EQ(q.lo, 0.0f);
        EXPECT_EQ(q.hi, 1.0f);
    }
}

TEST(Project, OneCounterServesEveryKind) {
    Project p;
    AudioPool pool;
    // Programs, sequences, samples and bare ids take 1, 2, 3 and 4 in the order of the calls, so
    // two objects of different kinds never share an id here.
    EXPECT_EQ(p.addProgram("Kit", ProgramType::Drum).id, 1u);
    EXPECT_EQ(p.addSequence("Seq").id, 2u);
    SampleAudio audio;
    audio.channels = 2;
    audio.data.assign(10, 0.5f);
    EXPECT_EQ(registerSample(p, pool, audio, "Kick"), 3u);
    EXPECT_EQ(p.newId(), 4u);
    EXPECT_EQ(p.lastId, 4u);
}

TEST(Project, AddedSequenceAndProgramDefaults) {
    Project p;
    Sequence& s = p.addSequence("Verse");
    EXPECT_EQ(s.name, "Verse");
    EXPECT_EQ(s.bars, 4);
    EXPECT_EQ(s.num, 4);
    EXPECT_EQ(s.den, 4);
    EXPECT_EQ(s.bpm, 0.0);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loopStart, 0u);
    // Matches the 4 bars, so the loop of a new sequence covers its whole length.
    EXPECT_EQ(s.loopEnd, 4u);
    EXPECT_TRUE(s.tracks.empty());
    EXPECT_EQ(s.loadIndex, -1);

    Program& kit = p.addProgram("Kit", ProgramType::Keygroup);
    EXPECT_EQ(kit.type, ProgramType::Keygroup);
    EXPECT_TRUE(kit.keygroups.empty());
    EXPECT_EQ(kit.port, 1);
    EXPECT_EQ(kit.channel, 1);
    EXPECT_EQ(kit.color, 0x005AFFu);
    EXPECT_EQ(kit.hit, 5);
    EXPECT_TRUE(kit.universal);
    EXPECT_FLOAT_EQ(kit.bend, 0.16666667f);
}

TEST(Project, AppendingKeepsReferencesValid) {
    Project p;
    Program& first = p.addProgram("A", ProgramType::Drum);
    Sequence& seq = p.addSequence("S");
    // Callers hold on to the references that adding returns. Enough objects are added here that a
    // container which moves its elements when it grows would change the addresses, so the lists
    // must keep elements in place.
    for (int i = 0; i < 200; ++i) {
        p.addProgram("P", ProgramType::Drum);
        p.addSequence("S");
    }
    EXPECT_EQ(&first, p.findProgram(1));
    EXPECT_EQ(&seq, p.findSequence(2));
}

TEST(Project, SamplesByName) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> sorted;
    };
    // Names are compared without regard to ASCII case first, then capitals go before small
    // letters, then list order decides. Digits are not read as numbers: "snare 2" precedes
    // "snare10" because a space sorts before "1". A name starting with a non-ASCII byte comes
    // after "zed".
    Case const cases[] = {
        {{}, {}},
        {{"b", "A", "a", "B", "ab", "A"}, {"A", "A", "a", "ab", "B", "b"}},
        {{"kick", "Kick", "KICK"}, {"KICK", "Kick", "kick"}},
        {{"snare 2", "Snare", "snare10"}, {"Snare", "snare 2", "snare10"}},
        {{"\xc3\xa9t\xc3\xa9", "zed", "Zed"}, {"Zed", "zed", "\xc3\xa9t\xc3\xa9"}},
    };
    for (Case const& c : cases) {
        Project p;
        for (std::string const& n : c.names) {
            Sample s;
            // Ids rise in list order, which lets the check below tell two samples of the same name
            // apart.
            s.id = p.newId();
            s.name = n;
            p.samples.push_back(s);
        }
        std::vector<std::string> got;
        std::vector<std::uint32_t> ids;
        for (Sample const* s : p.samplesByName()) {
            got.push_back(s->name);
            ids.push_back(s->id);
        }
        EXPECT_EQ(got, c.sorted);
        // Picks out the only case with six names, where "A" occurs twice with ids 2 and 6; the
        // sort must be stable to keep 2 in front.
        if (c.names.size() == 6) {
            EXPECT_LT(ids[0], ids[1]) << "equal names keep their list order";
        }
    }
}

TEST(Project, DrumProgramsKeepListOrder) {
    Project p;
    p.addProgram("d1", ProgramType::Drum);
    p.addProgram("k", ProgramType::Keygroup);
    p.addProgram("m", ProgramType::Midi);
    p.addProgram("d2", ProgramType::Drum);
    p.addProgram("pl", ProgramType::Plugin);
    std::vector<std::string> names;
    for (Program* prog : drumPrograms(p))
        names.push_back(prog->name);
    EXPECT_EQ(names, (std::vector<std::string>{"d1", "d2"}));
}

TEST(Project, UniqueProgramNames) {
    struct Case {
        std::vector<std::string> existing;
        std::string wanted;
        std::string result;
    };
    // A clash ignores case but needs the whole name, so "Drums" does not block "drum". The wanted
    // spelling is kept and numbers are tried from 2 up: with "kit" and "Kit 2" present, "Kit"
    // becomes "Kit 3". A free name comes back unchanged.
    Case const cases[] = {
        {{}, "Kit", "Kit"},
        {{"kit", "Kit 2"}, "Kit", "Kit 3"},
        {{"KIT"}, "kit", "kit 2"},
        {{"Kit 2"}, "Kit", "Kit"},
        {{"Drums"}, "drum", "drum"},
    };
    for (Case const& c : cases) {
        Project p;
        for (std::string const& n : c.existing)
            p.addProgram(n, ProgramType::Drum);
        EXPECT_EQ(p.uniqueProgramName(c.wanted), c.result) << c.wanted;
        // The two functions must agree: a name counts as taken exactly when the unique form
        // differs from it.
        EXPECT_EQ(p.programNameTaken(c.wanted), c.result != c.wanted);
    }
}

TEST(Project, UniqueSampleNames) {
    struct Case {
        std::vector<std::string> existing;
        std::string wanted;
        std::string result;
    };
    Case const cases[] = {
        {{}, "Kick", "Kick"},
        {{"KICK"}, "kick", "kick 2"},
        {{"kick", "Kick 2", "kick 3"}, "Kick", "Kick 4"},
        {{""}, "", " 2"},
    };
    for (Case const& c : cases) {
        Project p;
        for (std::string const& n : c.existing) {
            // Put straight into the list, since only the names matter and no audio is needed.
            Sample s;
            s.id = p.newId();
            s.name = n;
            p.samples.push_back(s);
        }
        EXPECT_EQ(uniqueSampleName(p, c.wanted), c.result) << c.wanted;
    }
}

TEST(Project, ReturnAndBusNames) {
    Project p;
    p.returns[2].name = "Verb";
    struct Case {
        int index;
        std::string name;
    };
    // A stored name wins; otherwise the number is the index plus one. Indexes 4 and -1 still give
    // a label, so the function must not read a stored name for them.
    Case const cases[] = {{0, "Return 1"}, {2, "Verb"}, {3, "Return 4"}, {4, "Return 5"}, {-1, "Return 0"}};
    for (Case const& c : cases)
        EXPECT_EQ(p.returnName(c.index), c.name) << c.index;
    EXPECT_EQ(Project::defaultBusName(0), "Bus 1");
    EXPECT_EQ(Project::defaultReturnName(3), "Return 4");
    // Buses have two separate sets of built-in names, both counted from 1.
    EXPECT_EQ(Project::stockBusName(7), "Submix 8");
}

TEST(Project, LookupsByIdAndPosition) {
    Project p;
    Program& drum = p.addProgram("Drums", ProgramType::Drum);
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    keys.keygroups.resize(3);
    Sequence& seq = p.addSequence("S");
    // The const reference selects the const overloads, so both forms of a lookup are exercised.
    Project const& cp = p;

    EXPECT_EQ(p.findProgram(drum.id), &drum);
    EXPECT_EQ(p.findProgram(999), nullptr);
    EXPECT_EQ(p.findProgram(0), nullptr);
    EXPECT_EQ(p.findSequence(seq.id), &seq);
    EXPECT_EQ(p.findSequence(drum.id), nullptr) << "lookups are per kind";
    EXPECT_EQ(cp.findSample(1), nullptr);

    struct PadCase {
        std::uint32_t program;
        int index;
        Pad const* want;
    };
    // Which list is searched depends on the program's type: a Drum program has indexes 0 to 127, a
    // Keygroup program only as many as it has keygroups, here 0 to 2. The expected values are
    // addresses, so an equal pad from another place would not pass.
    PadCase const pads[] = {
        {drum.id, 0, &drum.pads[0]},
        {drum.id, 127, &drum.pads[127]},
        {drum.id, 128, nullptr},
        {drum.id, -1, nullptr},
        {keys.id, 2, &keys.keygroups[2]},
        {keys.id, 3, nullptr},
        {keys.id, 0, &keys.keygroups[0]},
        {999, 0, nullptr},
    };
    for (PadCase const& c : pads) {
        EXPECT_EQ(cp.findPad(c.program, c.index), c.want) << c.program << " " << c.index;
        EXPECT_EQ(p.findPad(c.program, c.index), c.want);
    }

    EXPECT_EQ(p.programAt(1), &keys);
    EXPECT_EQ(p.programAt(2), nullptr);
    EXPECT_EQ(p.programAt(-1), nullptr);
    EXPECT_EQ(cp.sequenceAt(0), &seq);
    EXPECT_EQ(cp.sequenceAt(1), nullptr);

    // Position and id are different things: this sequence has id 4, after two programs and one
    // sequence, but position 1.
    std::uint32_t const second = p.addSequence("T").id;
    EXPECT_EQ(cp.sequenceIndex(second), 1);
    EXPECT_EQ(cp.sequenceIndex(cp.sequences[0].id), 0);
    EXPECT_EQ(cp.sequenceIndex(drum.id), -1) << "lookups are per kind";
}

TEST(Project, CopiesAreIndependentButShareTexts) {
    Project p;
    p.xpjSource = SharedText(std::string(1000, 'x'));
    Sequence& s = p.addSequence("S");
    Track t;
    NoteEvent n;
    n.x = SharedText("record");
    t.events.push_back(n);
    s.tracks.push_back(t);

    Project copy = p;
    // Writes through the copy's event list, which must not reach the original even if the two
    // share storage until then.
    copy.sequences[0].tracks[0].events[0].v = 1;
    copy.name = "Other";
    EXPECT_EQ(p.sequences[0].tracks[0].events[0].v, 100);
    EXPECT_EQ(p.name, "New Project");
    EXPECT_EQ(&copy.xpjSource.str(), &p.xpjSource.str()) << "the source text is shared, not copied";

    // Moving empties the source's sequences and leaves its text null, while the first project
    // keeps its own hold on that text.
    Project moved = std::move(copy);
    EXPECT_TRUE(copy.sequences.empty());
    EXPECT_TRUE(copy.xpjSource.isNull());
    EXPECT_EQ(moved.name, "Other");
}

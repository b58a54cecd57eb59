#include <gtest/gtest.h>

#include <memory>

#include "AppFixture.h"
#include "app/KeyScript.h"

namespace orvl::test {
namespace {

using Form = KeyToken::Form;

TEST(KeyScriptArgs, PadArgsReadsPadAndClampedVelocity) {
    struct Case {
        char const* text;
        int pad, velocity;
    } const cases[] = {
        {"5:90", 5, 90}, {"5", 5, 100}, {"5:0", 5, 1}, {"5:300", 5, 127}, {"", 0, 100}, {":64", 0, 64}, {"x:9", 0, 9},
    };
    for (Case const& c : cases) {
        int pad = -1, velocity = -1;
        KeyScript::padArgs(c.text, pad, velocity);
        EXPECT_EQ(pad, c.pad) << c.text;
        EXPECT_EQ(velocity, c.velocity) << c.text;
    }
}

TEST(KeyScriptArgs, TokensAndWhatIsNotOne) {
    struct Case {
        char const* token;
        Form form;
        int value, velocity, knob;
        char op;
    } const cases[] = {
        {"sample", Form::word, 0, 100, 0, 0},
        {"sselect", Form::word, 0, 100, 0, 0},
        {"f1d", Form::word, 0, 100, 0, 0},
        {"pad5:90", Form::pad, 5, 90, 0, 0},
        {"paddown16", Form::padDown, 16, 100, 0, 0},
        {"padup1:0", Form::padUp, 1, 1, 0, 0},
        {"pad17", Form::none, 0, 100, 0, 0},
        {"pad0", Form::none, 0, 100, 0, 0},
        {"sl64", Form::slider, 64, 100, 0, 0},
        {"sl999", Form::slider, 127, 100, 0, 0},
        {"slx", Form::none, 0, 100, 0, 0},
        {"k0+10", Form::knob, 10, 100, 0, '+'},
        {"k1+x", Form::knob, 0, 100, 1, '+'},
        {"k2= -5", Form::knob, -5, 100, 2, '='},
        {"k3+1", Form::none, 0, 100, 0, 0},
        {"k0+", Form::none, 0, 100, 0, 0},
        {"f4", Form::none, 0, 100, 0, 0},
        {"f1x", Form::none, 0, 100, 0, 0},
        {"samples", Form::none, 0, 100, 0, 0},
        {"", Form::none, 0, 100, 0, 0},
    };
    for (Case const& c : cases) {
        KeyToken const k = KeyScript::parse(c.token);
        EXPECT_EQ(k.form, c.form) << c.token;
        if (k.form == Form::none || k.form == Form::word)
            continue;
        EXPECT_EQ(k.value, c.value) << c.token;
        EXPECT_EQ(k.velocity, c.velocity) << c.token;
        EXPECT_EQ(k.knob, c.knob) << c.token;
        EXPECT_EQ(k.op, c.op) << c.token;
    }
}

TEST(KeyScriptArgs, KnobTargetsClampToTheRange) {
    EXPECT_EQ(KeyScript::knobTarget(64, '+', 10), 74);
    EXPECT_EQ(KeyScript::knobTarget(74, '-', 100), 0);
    EXPECT_EQ(KeyScript::knobTarget(0, '=', 200), 127);
    EXPECT_EQ(KeyScript::knobTarget(64, '+', 0), 64);
}

// A screen that stays up, as a running disk job does.
class ModalScreen final : public IScreen {
public:
    explicit ModalScreen(bool modal) : modal_(modal) {}
    ScreenId id() const override { return 90; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool modal() const override { return modal_; }

private:
    bool modal_;
};

class KeyScriptRun : public AppTest {
protected:
    KeyScript script;
};

TEST_F(KeyScriptRun, BackLeavesAModalScreenAlone) {
    app->pushScreen(std::make_unique<ModalScreen>(false));
    app->pushScreen(std::make_unique<ModalScreen>(true));
    EXPECT_TRUE(script.one(*app, "back"));
    EXPECT_EQ(app->screenStack.size(), 2u);
    app->screenStack.erase(app->screenStack.begin() + 1);
    EXPECT_TRUE(script.one(*app, "back"));
    EXPECT_TRUE(app->screenStack.empty());
}

TEST_F(KeyScriptRun, ShiftAndEncoderHoldWords) {
    EXPECT_TRUE(script.one(*app, "shifton"));
    EXPECT_TRUE(app->shiftHeld);
    EXPECT_TRUE(script.one(*app, "shiftoff"));
    EXPECT_FALSE(app->shiftHeld);
    app->pushTurned = true;
    EXPECT_TRUE(script.one(*app, "encdown"));
    EXPECT_TRUE(app->encoderHeld);
    EXPECT_FALSE(app->pushTurned);
    EXPECT_FALSE(script.one(*app, "nonsense"));
}

TEST_F(KeyScriptRun, ATurnWhileHeldTakesThePlaceOfThePush) {
    app->pushScreen(std::make_unique<ModalScreen>(false));
    EXPECT_TRUE(script.one(*app, "encdown"));
    EXPECT_TRUE(script.one(*app, "up"));
    EXPECT_TRUE(app->pushTurned);
    EXPECT_TRUE(script.one(*app, "encup"));
    EXPECT_FALSE(app->encoderHeld);
    EXPECT_FALSE(app->pushTurned);
}

}  // namespace
}  // namespace orvl::test

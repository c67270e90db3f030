/*
 * Runs the Tcl/Tk wrapper against a real interpreter: commands and their handles, variable traces,
 * timer and idle jobs, text conversion and fonts. Calls are given as separate words, so a text
 * stays one argument whatever characters it holds. Most tests share the fixture's interpreter and
 * its pump_until, which runs the event loop until a condition holds.
 */
#include "tk/interp.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "support/tk_fixture.h"
#include "tk/fonts.h"

namespace {

using testsupport::TkTest;
using tk::Obj;

using InterpTest = TkTest;

TEST_F(InterpTest, ButtonInvokedByEventRunsCallbackWithSubstitutions) {
  std::vector<std::string> seen;
  tk::Command clicked = interp().create_command([&](const tk::Args& args) { seen = args; });
  interp().call({"ttk::button", ".b", "-text", "OK"});
  interp().call({"pack", ".b"});
  interp().call({"bind", ".b", "<ButtonRelease-1>", tk::Interp::bind_script(clicked, {"%x", "%y", "%W"})});
  // Lets Tk map and lay out the button before events are aimed at it.
  interp().update();
  interp().call({"event", "generate", ".b", "<ButtonPress-1>", "-x", 5, "-y", 6});
  interp().call({"event", "generate", ".b", "<ButtonRelease-1>", "-x", 5, "-y", 6});
  interp().update();
  ASSERT_EQ(seen, (std::vector<std::string>{"5", "6", ".b"}));
}

// An Obj returned by the callback becomes the Tcl result; an exception becomes a Tcl error with
// the same text, which call() throws again as TclError.
TEST_F(InterpTest, CommandResultAndErrorsCrossTheBoundary) {
  tk::Command twice = interp().create_command(tk::CommandFn([](const tk::Args& args) -> Obj {
    if (args.empty()) throw std::runtime_error("缺少参数");
    return Obj(args[0] + args[0]);
  }));
  EXPECT_EQ(interp().call({twice.name(), "ab"}).str(), "abab");
  try {
    interp().call({twice.name()});
    FAIL() << "expected an error";
  } catch (const tk::TclError& e) {
    EXPECT_STREQ(e.what(), "缺少参数");
  }
}

TEST_F(InterpTest, DeletedCommandHandleRemovesTheCommand) {
  std::string name;
  {
    tk::Command c = interp().create_command([](const tk::Args&) {});
    name = c.name();
    EXPECT_EQ(interp().call({"info", "commands", name}).str(), name);
  }
  // The handle's end of scope deleted the command, so Tcl no longer lists the name.
  EXPECT_EQ(interp().call({"info", "commands", name}).str(), "");
}

TEST_F(InterpTest, VariableTraceFiresOnWriteFromTcl) {
  tk::Var var(interp(), "::test_var", Obj("start"));
  int writes = 0;
  var.on_write([&] { ++writes; });
  // Written by a script and not through var, so only the trace can raise the count. Setting it
  // from C++ below fires the same trace, giving 2.
  interp().eval_constant("set ::test_var changed");
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(var.get(), "changed");
  var.set(Obj(42));
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(var.get_int(), 42);
  var.set_bool(true);
  EXPECT_TRUE(var.get_bool());
}

TEST_F(InterpTest, CancelledJobNeverRunsAndFiredJobCanBeCancelledAgain) {
  bool cancelled_ran = false;
  bool ran = false;
  tk::Job cancelled = interp().after(1, [&] { cancelled_ran = true; });
  tk::Job idle_cancelled = interp().after_idle([&] { cancelled_ran = true; });
  tk::Job kept = interp().after(5, [&] { ran = true; });
  // The second cancel must be harmless, as must the one on a job that has already fired further
  // down.
  cancelled.cancel();
  cancelled.cancel();
  idle_cancelled.cancel();
  EXPECT_FALSE(cancelled.pending());
  // The kept job is due at 5 ms and the cancelled one at 1 ms, so a cancelled timer that was still
  // alive would have run by the time this returns.
  ASSERT_TRUE(pump_until([&] { return ran; }));
  EXPECT_FALSE(cancelled_ran);
  EXPECT_FALSE(kept.pending());
  kept.cancel();
  EXPECT_EQ(interp().pending_jobs(), 0u);
}

TEST_F(InterpTest, ExceptionInJobIsReportedAsBackgroundError) {
  bool done = false;
  interp().after(0, [&] {
    done = true;
    throw std::runtime_error("boom");
  });
  ASSERT_TRUE(pump_until([&] { return done; }));
  ASSERT_EQ(background_errors, std::vector<std::string>{"boom"});
  background_errors.clear();
}

// Texts that would do harm if they ever became script text, and texts that stress the
// conversion into Tcl's internal form.
struct HostileText {
  const char* name;
  std::string text;
};

// The nul row states its length because the literal alone would end at the zero byte. Tcl's
// internal form writes that zero as two bytes and, in 8.6, the emoji as a surrogate pair, so both
// rows need converting each way.
const std::vector<HostileText> kHostileTexts = {
    {"bracket_command", "[exit 1]"},
    {"variable", "$x and ${y}"},
    {"open_brace", "{"},
    {"quote", "say \"hi\""},
    {"backslash", "C:\\path\\n"},
    {"nul", std::string("a\0b", 3)},
    {"emoji", "笑😀脸"},
    {"leading_dash", "-text"},
};

TEST_F(InterpTest, HostileTextsPassThroughWidgetsUnchangedAndRunNothing) {
  interp().call({"canvas", ".c"});
  interp().call({"ttk::entry", ".e", "-textvariable", "::entry_var"});
  tk::Var entry_var(interp(), "::entry_var");
  for (const HostileText& row : kHostileTexts) {
    SCOPED_TRACE(row.name);
    interp().call({"label", ".l", "-text", row.text});
    EXPECT_EQ(interp().call({".l", "cget", "-text"}).str(), row.text);
    // Frees the path .l, which the next row's label uses again.
    interp().call({"destroy", ".l"});

    entry_var.set(Obj(row.text));
    // The text travels from the C++ variable through Tcl's linked variable into the widget, a
    // different route from the -text option above.
    EXPECT_EQ(interp().call({".e", "get"}).str(), row.text);
    EXPECT_EQ(entry_var.get(), row.text);

    long long id = interp().call({".c", "create", "text", 10, 10, "-text", row.text}).to_int();
    EXPECT_EQ(interp().call({".c", "itemcget", id, "-text"}).str(), row.text);
  }
  // Still alive: nothing ran "exit".
  EXPECT_TRUE(interp().root_exists());
}

// ED A0 BD encodes U+D83D, half of a pair and not valid UTF-8; it becomes U+FFFD, which is EF BF
// BD. The literals are split before b because a hex escape would take that letter as another
// digit.
TEST(TclText, LoneSurrogateFromTclIsRepaired) {
  // A high surrogate half alone, as Tcl's internal form can hold it.
  EXPECT_EQ(tk::from_tcl_utf("a\xED\xA0\xBD"
                             "b"),
            "a\xEF\xBF\xBD"
            "b");
  // Both halves are present here, so they must join into one character and not be replaced singly.
  EXPECT_EQ(tk::from_tcl_utf(tk::to_tcl_utf("😀")), "😀");
}

TEST_F(InterpTest, FontCacheReusesFontsAndMeasures) {
  tk::FontCache fonts(interp());
  std::string family = tk::choose_ui_font_family(interp());
  EXPECT_FALSE(family.empty());
  const std::string& a = fonts.font(family, 12, false);
  const std::string& b = fonts.font(family, 12, false);
  // Equal addresses show that the second request got the cached entry itself. The reference a is
  // used again after the bold font is added, so the cache must not move its entries.
  EXPECT_EQ(&a, &b);
  fonts.font(family, 12, true);
  EXPECT_EQ(fonts.size(), 2u);
  EXPECT_GT(fonts.measure(a, "中文字"), fonts.measure(a, "中"));
  EXPECT_GT(fonts.linespace(a), 0);
}

TEST_F(InterpTest, TurnedFonts_AreTheSameFontOncePerAngle_UpToTheBound) {
  tk::FontCache fonts(interp());
  // A copy of the name, since turned() is expected to give back exactly this text for angle 0 and
  // once the bound is reached.
  const std::string base = fonts.font(tk::choose_ui_font_family(interp()), 12, true);
  EXPECT_EQ(fonts.turned(base, 0.0), base);
  EXPECT_EQ(fonts.turned("TkDefaultFont", 30.0), "TkDefaultFont");  // not one of the cache's
  const std::string at30 = fonts.turned(base, 30.0);
  EXPECT_NE(at30, base);
  EXPECT_EQ(fonts.turned(base, 30.0), at30);
  EXPECT_NE(fonts.turned(base, -30.0), at30);
  EXPECT_EQ(interp().call({"font", "actual", at30}).str(), interp().call({"font", "actual", base}).str());
  // The angles 30 and -30 already hold two places, so the new angles of this loop reach the bound.
  // After that an unknown angle gets the unturned base, while one cached earlier keeps its font.
  for (size_t i = 0; i < tk::FontCache::kMaxTurnedFonts; ++i)
    fonts.turned(base, 1.0 + static_cast<double>(i));
  EXPECT_EQ(fonts.turned(base, 179.0), base);
  EXPECT_EQ(fonts.turned(base, 30.0), at30);
}

TEST_F(InterpTest, StandardFontsTakeTheFamilyAndKeepTheirSizesAndWeights) {
  const std::string family = tk::choose_ui_font_family(interp());
  // Taken with "font configure", which returns the stored size, where a negative number means
  // pixels; a change of unit would show up as well.
  std::vector<std::pair<tk::Obj, tk::Obj>> before;
  for (const char* name : tk::kStandardFonts)
    before.emplace_back(interp().call({"font", "configure", name, "-size"}),
                        interp().call({"font", "configure", name, "-weight"}));
  tk::use_family_for_standard_fonts(interp(), family);
  for (size_t i = 0; i < std::size(tk::kStandardFonts); ++i) {
    const char* name = tk::kStandardFonts[i];
    EXPECT_EQ(interp().call({"font", "actual", name, "-family"}).str(), family) << name;
    EXPECT_EQ(interp().call({"font", "configure", name, "-size"}).str(), before[i].first.str()) << name;
    EXPECT_EQ(interp().call({"font", "configure", name, "-weight"}).str(), before[i].second.str()) << name;
  }
}

TEST(InterpWithoutTk, TclOnlyInterpreterRunsCalls) {
  // Passing false leaves Tk out, so this test needs neither the fixture nor a window.
  tk::Interp interp(false);
  EXPECT_EQ(interp.call({"string", "length", "😀"}).to_int(), 2);  // two UTF-16 units in Tcl 8.6
  EXPECT_EQ(interp.call({"string", "toupper", "ab😀"}).str(), "AB😀");
}

}  // namespace

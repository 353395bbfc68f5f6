// The modal dialogs, the check-box message boxes and the drawn buttons:
// defaults, live recalculation, refusals that keep the dialog open.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <climits>

#include "AppFakes.h"
#include "app/AppStrings.h"
#include "app/dialogs/DataExchange.h"
#include "app/dialogs/ModalDialogs.h"
#include "app/dialogs/SmallControls.h"
#include "app/settings/ShellOptions.h"

namespace {

// Runs `dlg` modally through the fake runner: `act` types into it, then OK is
// pressed; returns whether the dialog closed.
template <class D>
bool PressOk(appfakes::Guard& g, D& dlg, const std::function<void(D&)>& act = {}) {
    // Stays false unless accept() really ends the dialog with Accepted. A refused OK leaves the
    // result at the 0 set below, which is how callers tell the two apart.
    bool closed = false;
    // The script refers to locals of this call, so it is valid only until PressOk returns. A later
    // run has to install its own.
    g.dialogs.script = [&](QDialog&) {
        if (act) act(dlg);
        dlg.accept();
        closed = dlg.result() == QDialog::Accepted;
        return dlg.result();
    };
    // Several tests press OK repeatedly on one dialog. An Accepted left from an earlier run would
    // make a refused OK look like a closed dialog.
    dlg.setResult(0);
    dlg.DoModal();
    return closed;
}

void Type(QLineEdit* e, const QString& text) {
    // Types as a user does: the old text is selected and replaced, and each key is a separate
    // edit. "820" therefore passes through 8 and 82, and the dependent fields recalculate at each
    // step. The field's length limit applies as well.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

TEST(Dialogs, TextInputSizeAndFont) {
    struct Case {
        const char* size;
        const char* font;
        bool accepted;
        const char* fontAfter;
    };
    // The size must lie in 5 to 100, both ends included. A font missing from the list is no error:
    // "Nope" is accepted and replaced by the default font. `fontAfter` is read only for accepted
    // rows.
    const Case cases[] = {{"4", "A", false, ""},   {"101", "A", false, ""},
                          {"5", "A", true, "A"},    {"100", "B", true, "B"},
                          {"12", "Nope", true, "ＭＳ ゴシック"}};
    for (const Case& c : cases) {
        appfakes::Guard g;
        CTextInputDialog dlg;
        // A fixed list, so the outcome does not depend on the fonts installed on the machine.
        dlg.fontNames = {"A", "B"};
        dlg.sizeText = c.size;
        dlg.fontName = c.font;
        EXPECT_EQ(PressOk<CTextInputDialog>(g, dlg), c.accepted) << c.size;
        if (c.accepted) {
            EXPECT_EQ(dlg.fontName, QString::fromUtf8(c.fontAfter));
            EXPECT_TRUE(g.messages.shown.isEmpty());
        } else {
            EXPECT_EQ(g.messages.shown, QStringList{shell::Str(136)}) << c.size;
        }
    }
}

TEST(Dialogs, TextInputLineSpacingIsCheckedNotClamped) {
    appfakes::Guard g;
    CTextInputDialog dlg;
    dlg.sizeText = "12";
    dlg.show();
    QLineEdit* spacing = dlg.Control<QLineEdit>(1000);
    // 201 is one above the limit. It must be refused, not pulled down to 200, and the focus must
    // go to the field at fault.
    EXPECT_FALSE(PressOk<CTextInputDialog>(g, dlg, [&](CTextInputDialog&) {
        spacing->setText("201");
    }));
    EXPECT_EQ(g.messages.shown, QStringList{QStringLiteral("0 から 200 までの整数を入力してください。")});
    EXPECT_EQ(dlg.focusWidget(), spacing);
    // The fake collects messages across runs, so the list is emptied before the next comparison.
    g.messages.shown.clear();
    // A text that is no whole number gets its own message, different from the one for a number out
    // of range.
    EXPECT_FALSE(PressOk<CTextInputDialog>(g, dlg, [&](CTextInputDialog&) {
        spacing->setText("abc");
    }));
    EXPECT_EQ(g.messages.shown, QStringList{shell::Str(61712)});
}

TEST(Dialogs, EdgeMergeDistance) {
    // The range is 0 to 10 with both ends allowed. Decimals count: 0.1 passes and 10.01 is already
    // too much.
    const std::pair<const char*, bool> cases[] = {
        {"10", true}, {"0", true}, {"10.01", false}, {"-0.5", false}, {"0.1", true}};
    for (auto [text, ok] : cases) {
        appfakes::Guard g;
        CEdgeMergeEPSInputDialog dlg;
        dlg.distanceText = text;
        EXPECT_EQ(PressOk<CEdgeMergeEPSInputDialog>(g, dlg), ok) << text;
        if (!ok) {
            EXPECT_EQ(g.messages.shown, QStringList{shell::Str(264)});
        } else {
            EXPECT_DOUBLE_EQ(dlg.distance, QString(text).toDouble());
        }
    }
}

TEST(Dialogs, BitmapSizeFollowsWhileTyping) {
    appfakes::Guard g;
    CBmpSizeDialog dlg;
    // The picture is 400 wide at 72 dpi and half as high. The border of 10 lies on both sides, so
    // each pixel count includes 20 that do not scale with the picture.
    dlg.refWidth = 400;
    dlg.ratio = 0.5;
    dlg.border = 10;
    dlg.largest = 4000;
    dlg.Load();
    QLineEdit* w = dlg.Control<QLineEdit>(1014);
    QLineEdit* h = dlg.Control<QLineEdit>(1015);
    QLineEdit* r = dlg.Control<QLineEdit>(1016);
    Type(w, "820");
    EXPECT_EQ(h->text(), "420");  // (820 - 20) * 0.5 + 20
    EXPECT_EQ(r->text(), "148");  // 820 / 400 * 72 = 147.6
    Type(h, "220");
    EXPECT_EQ(w->text(), "420");  // (220 - 20) / 0.5 + 20
    // 420 / 400 * 72 = 75.6, rounded to 76. The resolution is worked out from the whole width,
    // border included.
    EXPECT_EQ(r->text(), "76");
    // Going from the resolution to the width, the border is added after scaling. The two
    // directions therefore do not mirror each other: typing 820 gives 148, while 820 is also what
    // 144 gives.
    Type(r, "144");
    EXPECT_EQ(w->text(), "820");  // 400 * 144 / 72 + 20
    EXPECT_EQ(h->text(), "420");  // 144 * 400 * 0.5 / 72 + 20
    // 0 in the width changes nothing.
    Type(w, "0");
    // These are the values left by the resolution typed before. A zero width would otherwise give
    // a height and a resolution without meaning.
    EXPECT_EQ(h->text(), "420");
    EXPECT_EQ(r->text(), "144");
}

// A size or resolution far beyond any picture gives the largest number, not
// one wrapped round to a negative.
TEST(Dialogs, BitmapSizeOfAHugeEntryStopsAtTheLargestNumber) {
    struct Case {
        BmpSizeCalc calc;
        char from;  // w, h or r
        double value;
    };
    // The calculator takes border, ratio and reference width. The second row gives a height of
    // (1000 - 20) * 4e9 + 20 and the third a width of (1000 - 20) / 1e-9 + 20, both far above
    // INT_MAX, so the conversion to int has to be limited first.
    const Case cases[] = {{{10, 0.5, 400}, 'r', 1e300},
                          {{10, 4e9, 400}, 'w', 1000},
                          {{10, 1e-9, 400}, 'h', 1000}};
    for (const Case& c : cases) {
        int w = 0, h = 0, dpi = 0;
        // Stopping at the largest number still counts as a result, so the call returns true.
        ASSERT_TRUE(c.from == 'r'   ? c.calc.FromResolution(c.value, w, h)
                    : c.from == 'w' ? c.calc.FromWidth(static_cast<int>(c.value), h, dpi)
                                    : c.calc.FromHeight(static_cast<int>(c.value), w, dpi));
        // The side the calculation starts from is an input and is not written, so it is left out.
        // From the resolution both sides are checked.
        if (c.from != 'w') {
            EXPECT_EQ(w, INT_MAX) << c.from;
        }
        if (c.from != 'h') {
            EXPECT_EQ(h, INT_MAX) << c.from;
        }
    }
}

// A size worked out beyond the five characters the user may type shows
// whole, not as its first five digits (41664 x 41683 for 416645 x 41683 would
// pass OK with the aspect lost): OK refuses it.
TEST(Dialogs, BitmapSizeShowsAComputedSizeWhole) {
    appfakes::Guard g;
    CBmpSizeDialog dlg;
    dlg.refWidth = 3000;
    dlg.ratio = 0.1;
    dlg.border = 10;
    dlg.largest = 50000;
    EXPECT_FALSE(PressOk<CBmpSizeDialog>(g, dlg, [](CBmpSizeDialog& d) {
        Type(d.Control<QLineEdit>(1016), "9999");
        // 3000 * 9999 / 72 + 20 = 416645. The height is 300 * 9999 / 72 + 20 = 41682.5, rounded to
        // 41683.
        EXPECT_EQ(d.Control<QLineEdit>(1014)->text().toStdString(), "416645");
        EXPECT_EQ(d.Control<QLineEdit>(1015)->text().toStdString(), "41683");
        // Typing stays limited to five characters.
        Type(d.Control<QLineEdit>(1015), "1234567");
        EXPECT_EQ(d.Control<QLineEdit>(1015)->text().toStdString(), "12345");
        // Brings the computed pair back, because typing 12345 as the height changed the width too.
        Type(d.Control<QLineEdit>(1016), "9999");
    }));
    // The height of 41683 is below the limit of 50000, so the width alone causes the refusal.
    EXPECT_EQ(g.messages.shown.join("|").toStdString(), shell::Format(178, {"50000"}).toStdString());
}

TEST(Dialogs, BitmapSizeLimits) {
    struct Case {
        int border;
        const char* w;
        const char* h;
        bool ok;
    };
    // At least one pixel inside the borders, at most the largest count.
    const Case cases[] = {{0, "1", "1", true},      {0, "0", "5", false},
                          {0, "1024", "1024", true}, {0, "1025", "10", false},
                          {3, "6", "100", false},    {3, "7", "7", true}};
    for (const Case& c : cases) {
        appfakes::Guard g;
        CBmpSizeDialog dlg;
        dlg.border = c.border;
        dlg.widthText = c.w;
        dlg.heightText = c.h;
        EXPECT_EQ(PressOk<CBmpSizeDialog>(g, dlg), c.ok) << c.w << "x" << c.h;
        if (!c.ok) {
            // One message covers both ends of the range, and also a size that is too small only
            // because of the border.
            EXPECT_EQ(g.messages.shown,
                      QStringList{QStringLiteral("縦と横のピクセル数には1から1024までの値を指定してください")});
        }
    }
}

TEST(Dialogs, ScaleAndSizesFollowEachOther) {
    appfakes::Guard g;
    CTenkaizuSizeDialog dlg;
    dlg.calc.extent[0] = 100;
    dlg.calc.extent[1] = 50;
    dlg.calc.extent[2] = 0;  // flat
    dlg.scaleText = "1.000000";
    dlg.Load();
    // Each size is its extent times the scale: 2.5 * 100 = 250 and 2.5 * 50 = 125, while the flat
    // third one stays 0.
    Type(dlg.Control<QLineEdit>(1015), "2.5");
    EXPECT_EQ(dlg.Control<QLineEdit>(1019)->text(), "250");
    EXPECT_EQ(dlg.Control<QLineEdit>(1020)->text(), "125");
    EXPECT_EQ(dlg.Control<QLineEdit>(1122)->text(), "0");
    // The way back divides by the extent of the edited field: 100 / 50 = 2, from which the other
    // sizes follow.
    Type(dlg.Control<QLineEdit>(1020), "100");
    EXPECT_EQ(dlg.Control<QLineEdit>(1019)->text(), "200");
    EXPECT_EQ(dlg.Control<QLineEdit>(1015)->text(), "2.000000");
    // The flat extent cannot give a scale: the edit is ignored.
    Type(dlg.Control<QLineEdit>(1122), "30");
    EXPECT_EQ(dlg.Control<QLineEdit>(1015)->text(), "2.000000");
    EXPECT_EQ(dlg.Control<QLineEdit>(1019)->text(), "200");
}

// A typed size comes back as typed: 150 / 8.6 x 8.6 is 149.99999999999997,
// and the scale of six decimals in the field gives 149.999996.
TEST(Dialogs, ATypedSizeComesBackAsTyped) {
    appfakes::Guard g;
    CTenkaizuSizeDialog dlg;
    dlg.calc.extent[0] = 10;
    dlg.calc.extent[1] = 20;
    dlg.calc.extent[2] = 8.6;
    dlg.scaleText = "1.000000";
    EXPECT_TRUE(PressOk<CTenkaizuSizeDialog>(g, dlg, [](CTenkaizuSizeDialog& d) {
        Type(d.Control<QLineEdit>(1122), "150");
        EXPECT_EQ(d.Control<QLineEdit>(1015)->text(), "17.441860");
    }));
    unsigned sizes[3];
    // The sizes are worked out anew from the stored scale, so that scale must be more exact than
    // the six decimals shown. Otherwise the cut to whole millimetres would give 149.
    dlg.calc.SizesFromScale(dlg.scale, sizes);
    EXPECT_EQ(sizes[2], 150u);
    EXPECT_EQ(dlg::TruncateMM(8.6 * (150 / 8.6)), 150u);
    // A scale typed over it is taken as typed.
    EXPECT_TRUE(PressOk<CTenkaizuSizeDialog>(g, dlg, [](CTenkaizuSizeDialog& d) {
        Type(d.Control<QLineEdit>(1122), "150");
        Type(d.Control<QLineEdit>(1015), "2.5");
    }));
    // The last field edited decides: the exact scale remembered for the size of 150 must not
    // outlive the newly typed scale.
    EXPECT_EQ(dlg.scale, 2.5);
    // The truncation forgives only the tiny error of a division and a multiplication. 149.99 is a
    // real fraction and is still cut to 149.
    EXPECT_EQ(dlg::TruncateMM(149.99), 149u);
}

TEST(Dialogs, ScaleSizeLimits) {
    struct Case {
        const char* sizes[3];
        bool ok;
    };
    // The two refusals are a figure with no size at all and one whose smallest size, 2001, is
    // still too large. A single zero is fine, as for a flat figure.
    const Case cases[] = {{{"100", "50", "0"}, true},
                          {{"0", "0", "0"}, false},
                          {{"3000", "2500", "2001"}, false},
                          {{"3000", "10", "10"}, true}};  // only the smallest is capped
    for (const Case& c : cases) {
        appfakes::Guard g;
        CLayoutDialog dlg;
        dlg.scaleText = "1";
        // With method 0 the scale field is disabled, so the method that uses the scale has to be
        // set.
        dlg.method = 1;
        EXPECT_EQ(PressOk<CLayoutDialog>(g, dlg,
                                         [&](CLayoutDialog& d) {
                                             // setText sends no textEdited, so the three sizes
                                             // stay as written instead of being recalculated from
                                             // one another.
                                             d.Control<QLineEdit>(1019)->setText(c.sizes[0]);
                                             d.Control<QLineEdit>(1020)->setText(c.sizes[1]);
                                             d.Control<QLineEdit>(1122)->setText(c.sizes[2]);
                                         }),
                  c.ok);
        if (!c.ok) {
            EXPECT_EQ(g.messages.shown, QStringList{shell::Str(177)});
        }
    }
}

// A scale or a placed size that is not a finite number is no number: the
// dialog stays open and keeps what it had.
TEST(Dialogs, DecimalFieldsRefuseWhatIsNotFinite) {
    // Qt's text conversion reads "nan" and "inf" as numbers, so a successful conversion alone is
    // not enough to accept a field.
    for (const char* text : {"nan", "inf", "-inf", "NaN"}) {
        SCOPED_TRACE(text);
        {
            appfakes::Guard g;
            CTenkaizuSizeDialog dlg;
            dlg.scale = 2.0;
            dlg.scaleText = "2.000000";
            EXPECT_FALSE(PressOk<CTenkaizuSizeDialog>(g, dlg, [&](CTenkaizuSizeDialog& d) {
                d.Control<QLineEdit>(1015)->setText(text);
            }));
            // value(0) gives an empty string when no message was shown, so a missing message fails
            // the comparison instead of reading past the end of the list.
            EXPECT_EQ(g.messages.shown.value(0), shell::Str(61713));
            // The refused text must not have reached the stored scale, which still holds the value
            // from before.
            EXPECT_EQ(dlg.scale, 2.0);
        }
        {
            appfakes::Guard g;
            CImageSizeDialog dlg;
            dlg.placedWidth = 40;
            dlg.placedHeight = 20;
            EXPECT_FALSE(PressOk<CImageSizeDialog>(g, dlg, [&](CImageSizeDialog& d) {
                d.Control<QLineEdit>(1015)->setText(text);
            }));
            EXPECT_EQ(g.messages.shown.value(0), shell::Str(61713));
            EXPECT_EQ(dlg.placedHeight, 20.0);
        }
    }
}

// Texts that are not wholly a number in range, in the bitmap size, the
// figure size and the image size dialogs. Typed into a field, such a text leaves the other
// fields as they were (no leading number is read, nothing huge is clamped
// into them); OK refuses it with the message of that field and keeps the
// dialog open.
TEST(Dialogs, NumberFieldsTakeOnlyNumbers) {
    // One row drives all four dialogs below. The strings with several numbers are field texts
    // joined by spaces, in the order in which the ids are passed to `texts`.
    struct Case {
        const char* text;
        bool pixelsOk;            // as the bitmap's width or height
        const char* widthFollow;  // the bitmap's height and resolution after it is typed as width
        const char* dpiSizes;     // the bitmap's width and height after it is typed as resolution
        int dpiMessage;           // OK after that; 0: taken
        const char* scaleSizes;   // the figure's three sizes after it is typed as scale
        int scaleMessage;
        const char* heightFollow;  // the figure's width, depth and scale after it is typed as height
        int heightMessage;
        const char* imageFollow;  // an image's placed height after it is typed as placed width
    };
    // The last row traced: as a width, (12 - 10) * 0.5 + 10 = 11 and 12 / 400 * 72 = 2.16, shown
    // as 2. As a resolution, 400 * 12 / 72 + 10 = 76.7 and 200 * 12 / 72 + 10 = 43.3, shown as 77
    // and 43. As a scale, the extents 100, 50 and 0 become 1200, 600 and 0. As the size over the
    // extent 50, the scale is 12 / 50 = 0.24 and the width 24.
    const Case cases[] = {
        {"1e309", false, "420 148", "820 420", 61713, "100 50 0", 61713, "100 0 1.000000", 61712, "20"},
        {"inf", false, "420 148", "820 420", 61715, "100 50 0", 61713, "100 0 1.000000", 61712, "20"},
        {"nan", false, "420 148", "820 420", 61715, "100 50 0", 61713, "100 0 1.000000", 61712, "20"},
        {"12abc", false, "420 148", "820 420", 61713, "100 50 0", 61713, "100 0 1.000000", 61712,
         "20"},
        {"1e30", false, "420 148", "820 420", 61715, "100 50 0", 177, "100 0 1.000000", 61712,
         "5e+29"},
        {"99999999999", false, "420 148", "820 420", 61715, "100 50 0", 177, "100 0 1.000000",
         61714, "5e+10"},
        {"-0", false, "420 148", "820 420", 0, "0 0 0", 177, "0 0 0.000000", 177, "0"},
        {" 12 ", true, "11 2", "77 43", 0, "1200 600 0", 0, "24 0 0.240000", 0, "6"},
    };
    // Sets the whole text and then sends the signal of a user's edit, so the dialog recalculates
    // once. Typing key by key would not do here: the leading "1" of "1e309" is a valid number and
    // would already change the other fields.
    auto edit = [](QLineEdit* e, const QString& text) {
        e->setText(text);
        emit e->textEdited(text);
    };
    auto texts = [](const CModalDialog& d, std::initializer_list<int> ids) {
        QStringList out;
        for (int id : ids) out << d.Control<QLineEdit>(id)->text();
        return out.join(' ').toStdString();
    };
    auto message = [](int id) {
        // The two range messages have places for their limits: 0 to 99999 for the resolution, and
        // for a size the full range of a 32-bit unsigned number.
        if (id == 61715) return shell::Str(id).arg("0", "99999").toStdString();
        if (id == 61714) return shell::Str(id).arg("0", "4294967295").toStdString();
        return shell::Str(id).toStdString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (int field : {1014, 1015}) {
            appfakes::Guard g;
            CBmpSizeDialog dlg;
            // The other field keeps a valid 10, so only the text under test can make OK refuse.
            dlg.widthText = dlg.heightText = "10";
            EXPECT_EQ(PressOk<CBmpSizeDialog>(
                          g, dlg, [&](CBmpSizeDialog& d) { d.Control<QLineEdit>(field)->setText(c.text); }),
                      c.pixelsOk)
                << field;
            if (c.pixelsOk) {
                // The spaces around " 12 " are ignored, but letters after the digits, as in
                // "12abc", make the whole text invalid.
                EXPECT_EQ(field == 1014 ? dlg.width : dlg.height, 12);
                EXPECT_TRUE(g.messages.shown.isEmpty());
            } else {
                EXPECT_EQ(g.messages.shown.join("|").toStdString(),
                          shell::Format(178, {"1024"}).toStdString())
                    << field;
                // Still the initial 0: a refused OK stores nothing.
                EXPECT_EQ(dlg.width, 0);
            }
        }
        for (int field : {1014, 1016}) {
            appfakes::Guard g;
            CBmpSizeDialog dlg;
            dlg.refWidth = 400;
            dlg.ratio = 0.5;
            dlg.border = 5;
            // These texts do not belong together by the formula: with a border of 5, a width of
            // 820 gives (820 - 10) * 0.5 + 10 = 415, not 420. A recalculation from 820 would
            // therefore show up.
            dlg.widthText = "820";
            dlg.heightText = "420";
            dlg.resolutionText = "148";
            const bool closed = PressOk<CBmpSizeDialog>(g, dlg, [&](CBmpSizeDialog& d) {
                edit(d.Control<QLineEdit>(field), c.text);
                if (field == 1014) {
                    EXPECT_EQ(texts(d, {1015, 1016}), c.widthFollow);
                    // The width itself is no count: OK refuses it alone.
                    edit(d.Control<QLineEdit>(1014), "820");
                    edit(d.Control<QLineEdit>(1016), "148");
                } else {
                    EXPECT_EQ(texts(d, {1014, 1015}), c.dpiSizes);
                }
            });
            if (field == 1014) {
                EXPECT_TRUE(closed);
                // The message column of the table belongs to the resolution, so the width pass
                // ends here.
                continue;
            }
            EXPECT_EQ(closed, c.dpiMessage == 0);
            EXPECT_EQ(g.messages.shown.join("|").toStdString(),
                      c.dpiMessage ? message(c.dpiMessage) : std::string());
            if (c.dpiMessage) {
                // The width text was a valid 820, yet it is not stored either when the resolution
                // is refused.
                EXPECT_EQ(dlg.width, 0);
            }
        }
        for (int field : {1015, 1020}) {
            appfakes::Guard g;
            CTenkaizuSizeDialog dlg;
            dlg.calc.extent[0] = 100;
            dlg.calc.extent[1] = 50;
            dlg.calc.extent[2] = 0;
            dlg.scale = 1.0;
            dlg.scaleText = "1.000000";
            // Scale, sizes and extents agree at the start, so unchanged fields mean that the typed
            // text was ignored.
            dlg.sizes[0] = 100;
            dlg.sizes[1] = 50;
            dlg.sizes[2] = 0;
            std::string shown;
            const bool closed = PressOk<CTenkaizuSizeDialog>(g, dlg, [&](CTenkaizuSizeDialog& d) {
                edit(d.Control<QLineEdit>(field), c.text);
                // Read before OK is pressed, and without the edited field itself: only the fields
                // that follow it are compared.
                shown = field == 1015 ? texts(d, {1019, 1020, 1122}) : texts(d, {1019, 1122, 1015});
            });
            const int expected = field == 1015 ? c.scaleMessage : c.heightMessage;
            EXPECT_EQ(shown, field == 1015 ? c.scaleSizes : c.heightFollow) << field;
            EXPECT_EQ(closed, expected == 0) << field;
            EXPECT_EQ(g.messages.shown.join("|").toStdString(), expected ? message(expected) : "")
                << field;
            if (expected) {
                EXPECT_EQ(dlg.scale, 1.0);
            } else {
                // An exact comparison works because 12 / 50 rounds to the same double as the
                // literal 0.24.
                EXPECT_EQ(dlg.scale, field == 1015 ? 12.0 : 0.24);
            }
        }
        {
            appfakes::Guard g;
            CImageSizeDialog dlg;
            dlg.pixelWidth = 200;
            dlg.pixelHeight = 100;
            dlg.placedWidth = 40;
            dlg.placedHeight = 20;
            // The placed height follows at half the typed width, from 200 x 100 pixels. 1e30 is
            // finite and gives 5e+29; texts that are not finite numbers leave the 20 in place.
            dlg.keepAspect = 1;
            dlg.Load();
            edit(dlg.Control<QLineEdit>(1014), c.text);
            EXPECT_EQ(texts(dlg, {1015}), c.imageFollow);
        }
    }
}

TEST(Dialogs, LayoutEnablesByMethod) {
    appfakes::Guard g;
    CLayoutDialog dlg;
    dlg.method = 0;
    dlg.Load();
    EXPECT_FALSE(dlg.Control<QLineEdit>(1015)->isEnabled());
    EXPECT_TRUE(dlg.Control<QLineEdit>(1014)->isEnabled());
    // Clicking the other method swaps the groups at once: scale and check box become available and
    // the field of method 0 is locked.
    dlg.Control<QRadioButton>(1051)->click();
    EXPECT_TRUE(dlg.Control<QLineEdit>(1015)->isEnabled());
    EXPECT_TRUE(dlg.Control<QCheckBox>(1018)->isEnabled());
    EXPECT_FALSE(dlg.Control<QLineEdit>(1014)->isEnabled());
    // Spacing in millimetres 0..100.
    EXPECT_FALSE(PressOk<CLayoutDialog>(g, dlg, [](CLayoutDialog& d) {
        d.Control<QLineEdit>(1016)->setText("101");
    }));
    EXPECT_EQ(g.messages.shown, QStringList{QStringLiteral("0 から 100 までの整数を入力してください。")});
}

TEST(Dialogs, PaperChoices) {
    appfakes::Guard g;
    CConfigPaperAndPrintDialog dlg;
    dlg.documentCustomWidth = 123.9;
    dlg.documentCustomHeight = 456.2;
    dlg.Load();
    struct Case {
        int index;
        const char* w;
        const char* h;
    };
    // Entry 11 is the custom size. It comes from the document with the fraction cut off, not
    // rounded: 123.9 shows as 123.
    const Case cases[] = {{0, "210", "297"}, {4, "215", "279"}, {5, "215", "355"},
                          {10, "728", "1030"}, {11, "123", "456"}};
    for (const Case& c : cases) {
        dlg.Control<QComboBox>(1009)->setCurrentIndex(c.index);
        // setCurrentIndex does not send the signal for a choice made by the user, so the handler
        // is called directly.
        dlg.OnPaperChosen(c.index);
        EXPECT_EQ(dlg.Control<QLineEdit>(1016)->text(), c.w) << c.index;
        EXPECT_EQ(dlg.Control<QLineEdit>(1020)->text(), c.h) << c.index;
        // The fixed papers lock their size; only the custom entry can be edited.
        EXPECT_EQ(dlg.Control<QLineEdit>(1016)->isReadOnly(), c.index != 11);
    }
    // The darkness slider only with bitmap printing.
    EXPECT_FALSE(dlg.Control<QSlider>(1019)->isEnabled());
    dlg.Control<QRadioButton>(1018)->click();
    EXPECT_TRUE(dlg.Control<QSlider>(1019)->isEnabled());
    // The arrows step within the range; typing is checked on OK.
    dlg.Control<QLineEdit>(1012)->setText("49");
    auto arrows = dlg.Control<QWidget>(1024)->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The first click goes from 49 to 50, and the second must stay there because 50 is the upper
    // limit.
    arrows[0]->click();
    arrows[0]->click();
    EXPECT_EQ(dlg.Control<QLineEdit>(1012)->text(), "50");
    arrows[1]->click();
    EXPECT_EQ(dlg.Control<QLineEdit>(1012)->text(), "49");
    // Margins 5..50, sizes 50..2000.
    EXPECT_FALSE(PressOk<CConfigPaperAndPrintDialog>(g, dlg, [](CConfigPaperAndPrintDialog& d) {
        d.Control<QLineEdit>(1012)->setText("4");
    }));
    EXPECT_EQ(g.messages.shown, QStringList{QStringLiteral("5 から 50 までの整数を入力してください。")});
    g.messages.shown.clear();
    EXPECT_FALSE(PressOk<CConfigPaperAndPrintDialog>(g, dlg, [](CConfigPaperAndPrintDialog& d) {
        // A valid margin has to replace the refused 4, or its message would come up again instead
        // of the one for the width.
        d.Control<QLineEdit>(1012)->setText("5");
        d.Control<QLineEdit>(1016)->setText("2001");
    }));
    EXPECT_EQ(g.messages.shown, QStringList{QStringLiteral("50 から 2000 までの整数を入力してください。")});
    EXPECT_TRUE(PressOk<CConfigPaperAndPrintDialog>(g, dlg, [](CConfigPaperAndPrintDialog& d) {
        // Custom paper is needed for the width to be editable and stored. 2000 is the upper limit
        // and still allowed.
        d.Control<QComboBox>(1009)->setCurrentIndex(11);
        d.OnPaperChosen(11);
        d.Control<QRadioButton>(1018)->click();
        d.Control<QLineEdit>(1016)->setText("2000");
    }));
    // The radio button for bitmap printing, clicked in the script, is what sets this to 1.
    EXPECT_EQ(dlg.printMode, 1);
    EXPECT_EQ(dlg.customWidth, 2000);
}

TEST(Dialogs, ImageSizeKeepsTheAspect) {
    appfakes::Guard g;
    CImageSizeDialog dlg;
    dlg.pixelWidth = 400;
    dlg.pixelHeight = 200;
    dlg.placedWidth = 40;
    dlg.placedHeight = 20;
    dlg.Load();
    Type(dlg.Control<QLineEdit>(1014), "100");
    EXPECT_EQ(dlg.Control<QLineEdit>(1015)->text(), "20");  // aspect off
    // Ticking the box recalculates the height at once from the width already there: 100 * 200 /
    // 400 = 50.
    dlg.Control<QCheckBox>(1091)->click();
    EXPECT_EQ(dlg.Control<QLineEdit>(1015)->text(), "50");
    Type(dlg.Control<QLineEdit>(1015), "10");
    // The aspect works in both directions: 10 * 400 / 200 = 20.
    EXPECT_EQ(dlg.Control<QLineEdit>(1014)->text(), "20");
}

TEST(Dialogs, DefaultsAndEndCodes) {
    appfakes::Guard g;
    CSTLFormatSelectDialog stl;
    EXPECT_EQ(stl.format, 2);
    stl.Load();
    // The default format has to show up as the matching radio button once the dialog is loaded.
    EXPECT_TRUE(stl.Control<QRadioButton>(1147)->isChecked());
    CInputObjNameDialog name;
    EXPECT_EQ(name.Control<QLineEdit>(1097)->maxLength(), 32);
    CAxisChangeDialog1 step2;
    step2.Control<QPushButton>(1005)->click();
    // These buttons end the dialog with codes of their own, which tell the caller which one was
    // pressed. They are neither Accepted nor Rejected.
    EXPECT_EQ(step2.result(), 102);
    step2.Control<QPushButton>(1008)->click();
    EXPECT_EQ(step2.result(), 105);
    EXPECT_EQ(step2.Control<CColorButton>(1004)->color, Rgb(255, 128, 128));
    CAxisChangeDialog0 step1;
    step1.Control<QPushButton>(3)->click();
    EXPECT_EQ(step1.result(), 3);
    CNewVersionNoticeDialog notice;
    notice.Load();
    notice.Control<QCheckBox>(1091)->setChecked(true);
    notice.Control<QPushButton>(2)->click();
    EXPECT_EQ(notice.result(), 2);
    // The tick is stored even though the dialog was ended by a button with its own code, not by
    // OK.
    EXPECT_EQ(notice.dontNotify, 1);
}

TEST(SmallControls, DashPatternPairs) {
    CDotLineViewButton b;
    // Lengths count in pairs of dash and gap, and the first pair with a negative length ends the
    // pattern. Here only 2 and 1 remain, and the later 3 and 3 are ignored.
    b.SetPattern(2, 1, -1, 5, 3, 3);
    EXPECT_EQ(b.validCount, 2);
    EXPECT_DOUBLE_EQ(b.total, 3);
    // Zero is a valid length, unlike a negative one, so all six count: 2 + 1 + 0 + 5 + 3 + 3 = 14.
    b.SetPattern(2, 1, 0, 5, 3, 3);
    EXPECT_EQ(b.validCount, 6);
    EXPECT_DOUBLE_EQ(b.total, 14);
    b.SetPattern(-1, 1, 1, 1, 1, 1);
    EXPECT_EQ(b.validCount, 0);
    EXPECT_TRUE(DashPreviewSegments(b.lengths, b.validCount, b.total, 100, 5).empty());
    // A pattern of zeros draws nothing and ends.
    b.SetPattern(0, 0, -1, -1, -1, -1);
    EXPECT_TRUE(DashPreviewSegments(b.lengths, b.validCount, b.total, 100, 5).empty());
}

TEST(SmallControls, DashPreviewIsTwoPeriodsAndTheFirstDash) {
    const double l[6] = {2, 1, 0, 0, 0, 0};
    // Width 80 = 2 * 3 + 2 units of 10.
    const auto segs = DashPreviewSegments(l, 2, 3, 80, 4);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_DOUBLE_EQ(segs[0].x1(), 0);
    EXPECT_DOUBLE_EQ(segs[0].x2(), 20);
    EXPECT_DOUBLE_EQ(segs[1].x1(), 30);
    EXPECT_DOUBLE_EQ(segs[2].x1(), 60);
    EXPECT_DOUBLE_EQ(segs[2].x2(), 80);
    EXPECT_DOUBLE_EQ(segs[2].y1(), 4);
}

TEST(SmallControls, CheckBoxMessageBoxes) {
    appfakes::Guard g;
    CMessageBoxWithCheckBoxOKCancel box;
    box.message = "m";
    // The box has to be visible first, because Qt turns closing into a rejection only for a dialog
    // that is shown.
    box.show();
    box.findChild<QCheckBox*>("1091")->setChecked(true);
    // The close box ends with Cancel; the tick is still read.
    box.close();
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_EQ(box.check, 1);
    CMessageBoxWithCheckBox plain;
    plain.show();
    EXPECT_EQ(plain.findChild<QCheckBox*>("1091")->text(), QStringLiteral("次回以降表示しない"));
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("フォルデロンデザイナー３"));
    // The plain box has a single button, so it offers no way to refuse, unlike the variant with OK
    // and Cancel.
    EXPECT_EQ(plain.findChildren<QPushButton*>().size(), 1);
}

}  // namespace

// The width a document needs without wrapping, as the line layout measures it.
#include "richtext/layout/RichLayout.h"
#include "richtext/model/RichText.h"

#include "draw/TestFace.h"

#include <gtest/gtest.h>

namespace {

RichParagraph Para(std::u16string_view text) {
    RichParagraph p;
    if (!text.empty()) p.AppendText(text, {});
    return p;
}

RichTxt Paras(std::initializer_list<std::u16string_view> texts) {
    RichTxt txt;
    for (std::u16string_view t : texts) txt.SetPara(txt.GetPartCount(), Para(t), RichStyles());
    return txt;
}

RichTable Table(RichTxt first) {
    RichTable t;
    t.AppendColumn(1);
    t.AppendColumn(1);
    t.SetCellText(0, 0, std::move(first));
    t.SetCellText(0, 1, Paras({u"B"}));
    return t;
}

} // namespace

TEST(LayoutWidth, WidestParagraphOnOneLine) {
    ScopedTestFace face(
        {.advance = [](Font f, char16_t ch) { return ch == u'W' ? f.height : 10; }});
    RichText doc;
    EXPECT_EQ(GetWidth(doc), 0);
    RichParagraph p = Para(u"WW ab"); // 100 + 100 + 3 * 10
    RichRunFormat small;
    small.script = RichScript::Super; // advances at 3/5 of the height
    p.AppendText(u"W", small);
    RichRunFormat caps;
    caps.small_caps = true; // lower-case letters as upper-case ones at 4/5
    p.AppendText(u"wW", caps);
    RichObject object;
    object.SetPayload("thing", "data", 77, 10);
    p.AppendObject(object, {});
    doc.SetPara(0, p);
    doc.SetPara(1, Para(u"a\tb")); // a tab and units below 32 take nothing
    EXPECT_EQ(GetWidth(doc), 230 + 60 + 80 + 100 + 77);
    EXPECT_EQ(SingleLineWidth(doc.GetPara(1)), 20);

    doc.SetTable(2, Table(Paras({u"x"})));
    EXPECT_EQ(GetWidth(doc), 10000);
}

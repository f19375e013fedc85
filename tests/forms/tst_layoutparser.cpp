/*
 * Checks the layout parser from text to tree: the kinds of value, the joining of string pieces,
 * nesting with line numbers, and the exact error messages. The value tests wrap each written value
 * in a minimal object, parse it and look at its single property. The error tests parse whole texts
 * and compare the message of the exception, including the file name and line it starts with. No
 * layout file is read, as "t.fm" is only the name passed along with the text.
 */
#include <forms/LayoutError.h>
#include <layout/LayoutParser.h>

#include <QTest>

// Lets the enum travel through QVariant, which the data table uses to store its Kind column.
Q_DECLARE_METATYPE(forms::LayoutValue::Kind)

using Kind = forms::LayoutValue::Kind;

class tst_LayoutParser : public QObject {
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("value"); // as LayoutValue::describe() gives it
        QTest::newRow("integer") << "245" << Kind::Integer << "245";
        QTest::newRow("negative integer") << "-11" << Kind::Integer << "-11";
        // The dollar sign marks hexadecimal: $00FF00 is 255 * 256 = 65280, and the description
        // gives it in decimal.
        QTest::newRow("hexadecimal") << "$00FF00" << Kind::Integer << "65280";
        QTest::newRow("string") << "'Form1'" << Kind::String << "'Form1'";
        // Two quotes inside a string stand for one. The description doubles it again, so the text
        // comes back as it was written.
        QTest::newRow("doubled quote") << "'it''s'" << Kind::String << "'it''s'";
        QTest::newRow("empty string") << "''" << Kind::String << "''";
        QTest::newRow("identifier") << "alClient" << Kind::Identifier << "alClient";
        QTest::newRow("empty set") << "[]" << Kind::Set << "[]";
        // The uneven spacing is deliberate: the description puts one space after each comma and
        // none before the bracket, however the set was written.
        QTest::newRow("set") << "[otFolders,otNonFolders ]" << Kind::Set
                             << "[otFolders, otNonFolders]";
    }
    void values()
    {
        QFETCH(QString, written);
        QFETCH(Kind, kind);
        QFETCH(QString, value);
        const forms::LayoutNode node =
            forms::LayoutParser::parse("t.fm", "object A1: TA\n  P = " + written + "\nend");
        QCOMPARE(node.properties.size(), std::size_t(1));
        QCOMPARE(node.properties[0].value.kind, kind);
        QCOMPARE(node.properties[0].value.describe(), value);
    }

    void stringsJoin_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("text");
        // Character code 13 is a carriage return, and it joins the quoted pieces beside it without
        // a plus.
        QTest::newRow("character code") << "'a'#13'b'"
                                        << "a\rb";
        // $41 is 65, the letter A, and decimal 66 is B, so both notations can follow each other
        // with no quotes at all.
        QTest::newRow("hexadecimal code") << "#$41#66"
                                          << "AB";
        QTest::newRow("plus") << "'a' + 'b'"
                              << "ab";
        // A plus at the end of a line carries the value on to the next one, for quoted pieces and
        // character codes alike.
        QTest::newRow("plus across lines") << "'a' +\n    #13 +\n    'b'"
                                           << "a\rb";
        QTest::newRow("unicode") << "'Grüße'"
                                 << "Grüße";
    }
    void stringsJoin()
    {
        QFETCH(QString, written);
        const forms::LayoutNode node =
            forms::LayoutParser::parse("t.fm", "object A1: TA\n  P = " + written + "\nend");
        // Compares the joined text itself, not its description, so a carriage return is checked as
        // a real character.
        QTEST(node.properties[0].value.text, "text");
    }

    void nestingNamesAndLines()
    {
        const forms::LayoutNode root = forms::LayoutParser::parse(
            "t.fm", "// a comment\nobject Form1: TForm1\n  Font.Height = -11\n"
                    "  object Panel1: TPanel\n    object Inner1: TPanel\n    end\n  end\n"
                    "  Caption = 'x' // after the children\nend\n");
        QCOMPARE(root.name, QString("Form1"));
        QCOMPARE(root.className, QString("TForm1"));
        QCOMPARE(root.line, 2);
        QCOMPARE(root.properties.size(), std::size_t(2));
        QCOMPARE(root.properties[0].name, QString("Font.Height"));
        QCOMPARE(root.properties[0].line, 3);
        QCOMPARE(root.properties[1].line, 8);
        QCOMPARE(root.children.size(), std::size_t(1));
        QCOMPARE(root.children[0].children[0].name, QString("Inner1"));
        QCOMPARE(root.children[0].children[0].line, 5);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no object") << "Left = 1"
                                   << "t.fm:1: expected 'object', found 'Left'";
        QTest::newRow("no class") << "object A1\nend"
                                  << "t.fm:2: expected ':', found 'end'";
        QTest::newRow("no value") << "object A1: TA\n  Left =\nend"
                                  << "t.fm:3: expected a value, found 'end'";
        QTest::newRow("bad number") << "object A1: TA\n  Left = 12ab\nend"
                                    << "t.fm:2: '12ab' is not a number";
        // The wrong token is described as a value, so the number appears without the quotes that
        // the other messages put around a word.
        QTest::newRow("plus without a string") << "object A1: TA\n  S = 'a' + 1\nend"
                                               << "t.fm:2: expected a string after '+', found 1";
        QTest::newRow("minus without a number") << "object A1: TA\n  L = -x\nend"
                                                << "t.fm:2: expected a number after '-', found 'x'";
        QTest::newRow("unclosed set") << "object A1: TA\n  S = [a, b\nend"
                                      << "t.fm:3: expected ']', found 'end'";
        QTest::newRow("stray character") << "object A1: TA\n  L = 1;\nend"
                                         << "t.fm:2: unexpected character ';'";
        QTest::newRow("text after the end") << "object A1: TA\nend\nend"
                                            << "t.fm:3: expected the end of the file, found 'end'";
        QTest::newRow("string across lines") << "object A1: TA\n  S = 'a\nb'\nend"
                                             << "t.fm:2: unterminated string";
        // The text ends right after '#': nothing past it is read.
        QTest::newRow("character code cut off") << "object A1: TA\n  S = 'a'#"
                                                << "t.fm:2: expected a character code after '#'";
        // The code must follow the sign directly: the space ends it, even with a string after it.
        QTest::newRow("character code missing") << "object A1: TA\n  S = # 'a'\nend"
                                                << "t.fm:2: expected a character code after '#'";
        // Once the dollar sign is there, the complaint is about a bad number, not about a missing
        // code.
        QTest::newRow("hexadecimal code cut off") << "object A1: TA\n  S = #$"
                                                  << "t.fm:2: '$' is not a number";
        // U+10FFFF is the last code point; one past it names no character.
        QTest::newRow("character code past the last")
            << "object A1: TA\n  S = 'a'#$110000\nend"
            << "t.fm:2: character code 1114112 is out of range";
    }
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Only LayoutError is caught, so an exception of another type is not taken for a proper
        // parse error. Text that parses without any exception reaches the failure line.
        try {
            forms::LayoutParser::parse("t.fm", text);
            QFAIL("the text was accepted");
        } catch (const forms::LayoutError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }
};

QTEST_MAIN(tst_LayoutParser)
#include "tst_layoutparser.moc"

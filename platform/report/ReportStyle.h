#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace lv::ui::report {

// Sizes are in layout pixels: 96 to the inch, whatever the device.
struct Length {
    enum Unit { Auto, Px, Percent };
    double value = 0;
    Unit unit = Auto;
    bool isAuto() const { return unit == Auto; }
    double resolve(double base) const { return unit == Percent ? base * value / 100.0 : value; }
};

enum class Align { Left, Right, Center, Justify };
enum class VAlign { Top, Middle, Bottom, Baseline, Sub, Super };
enum class WhiteSpace { Normal, Pre, NoWrap, PreWrap };
enum class LineStyle { Solid, Dashed, Dotted };

// One side of a cell's box, or a rule (border-top, ...): what the element
// says of it; the table's lines fill in what it leaves out.
struct BorderSide {
    double width = -1; // -1: not set; 0: none
    QColor color;      // invalid: not set
    LineStyle style = LineStyle::Solid;
    bool styleSet = false;
    bool isSet() const { return width >= 0 || styleSet || color.isValid(); }
};

// What an element passes on to what it holds.
struct InheritedStyle {
    QStringList families;
    double fontPx = 12;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor color = Qt::black;
    Align align = Align::Left;
    double lineFactor = 0; // 0: the font's own line spacing
    double linePx = 0;     // above 0: a fixed line height
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    double textIndent = 0;
    double baseFontPx = 12; // the document's size, for font-size keywords
};

// What the layout reads of an element, after the defaults of its tag, its
// attributes, the style sheet and its own style attribute.
struct Style : InheritedStyle {
    QColor background;               // invalid: none
    double margin[4] = {0, 0, 0, 0}; // top right bottom left
    bool marginAuto[4] = {false, false, false, false};
    double padding[4] = {0, 0, 0, 0};
    bool paddingSet = false;
    Length width, height;
    // A picture is scaled down to fit them; a cell's content is cut after
    // its last whole line that fits.
    Length maxWidth, maxHeight;
    VAlign valign = VAlign::Top;
    bool valignSet = false;
    bool breakBefore = false;
    bool breakAfter = false;
    double borderWidth = -1; // -1: not set
    QColor borderColor;
    bool borderNone = false;
    BorderSide side[4]; // top right bottom left: a cell's own lines, a rule's line
    bool collapse = false;
    bool hidden = false;
};
using StyleRef = std::shared_ptr<const Style>;

// One element in its place: its tag, classes and id for selector matching,
// and its computed style. Elements of the same kind in the same place share
// one node (see StyleResolver).
struct ElementNode {
    std::shared_ptr<const ElementNode> parent;
    QString tag;
    QStringList classes;
    QString id;
    StyleRef style;
};
using ElementRef = std::shared_ptr<const ElementNode>;

// A parsed style sheet: rules with their selectors and declarations.
class StyleSheet {
public:
    void parse(const QString& css);
    bool isEmpty() const { return m_rules.empty(); }

    struct Compound {
        QString tag; // empty or "*": any
        QStringList classes;
        QString id;
        bool child = false; // joined to the compound on its left by ">"
    };
    struct Rule {
        std::vector<Compound> selector; // left to right
        int specificity = 0;
        int order = 0;
        std::vector<std::pair<QString, QString>> declarations;
    };
    const std::vector<Rule>& rules() const { return m_rules; }

private:
    std::vector<Rule> m_rules;
};

// Declarations "name: value; ..." as written in a style attribute or a rule.
std::vector<std::pair<QString, QString>> parseDeclarations(const QString& text);

// Computes elements' styles, each distinct element in each distinct place
// once: rows of a long report share the nodes of their first row.
class StyleResolver {
public:
    StyleResolver(std::shared_ptr<const StyleSheet> sheet, const Style& root);

    const ElementRef& root() const { return m_root; }
    // The node of an element with these attributes under `parent`; `raw`,
    // the attributes as written, finds an element met before at once.
    ElementRef element(const ElementRef& parent, const QString& tag, const QHash<QString, QString>& attrs,
                       const QString& raw = QString());
    // The style of a nested part without a tag of its own (an anonymous
    // paragraph): the parent's inherited values.
    StyleRef inherited(const ElementRef& parent);

private:
    StyleRef compute(const ElementNode& node, const ElementRef& parent, const QHash<QString, QString>& attrs) const;
    bool matches(const StyleSheet::Rule& rule, const ElementNode& node) const;

    std::shared_ptr<const StyleSheet> m_sheet;
    ElementRef m_root;
    std::unordered_map<const ElementNode*, QHash<QString, ElementRef>> m_cache;
    std::unordered_map<const ElementNode*, std::pair<ElementRef, StyleRef>> m_inherited;
    size_t m_cached = 0;
};

// "#rrggbb", "#rgb", "rgb(r, g, b)" or a colour name; invalid otherwise.
QColor parseColor(const QString& text);
// A length in px: "10px", "8pt", "5mm", "1.5em" (of `emPx`), "50%" (of
// `percentOf`), a bare number as pixels. False when it is none of these.
bool parseLength(const QString& text, double emPx, double percentOf, double& px);

} // namespace lv::ui::report

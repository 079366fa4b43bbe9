#include "assistant/ui/widgets/TextStyles.h"

#include "assistant/ui/widgets/Palette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// Sizes relative to the body text: 10, 13 and 22 points over a body of 13.
QFont scaled(double factor) {
    QFont font = bodyFont();
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

bool hasBoldFace(const QString& family) {
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(),
                       [&](const QString& style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

QColor labelColour(double opacity) {
    QColor colour = QApplication::palette().color(QPalette::WindowText);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

}  // namespace

QFont bodyFont() { return withCjkWeights(QApplication::font()); }

QFont captionFont() { return scaled(10.0 / 13.0); }

QString colourEmojiFamily() {
    // Fonts come with the system and do not change while the program runs.
    static const QString family = [] {
        for (const QString& candidate : QFontDatabase::families()) {
            if (candidate.contains(QLatin1String("Color Emoji"), Qt::CaseInsensitive)) return candidate;
        }
        return QString();
    }();
    return family;
}

QFont withColourEmoji(QFont font) {
    const QString emoji = colourEmojiFamily();
    if (emoji.isEmpty()) return font;
    // Qt takes a character from the first family that has it: the emoji font first, so that
    // symbols that the text font also draws in black (✏, ☀) come in colour; letters and digits,
    // which the emoji font lacks or keeps for keycaps only, still come from the text font.
    QStringList families = font.families();
    if (families.isEmpty()) families = {font.family()};
    families.removeAll(emoji);
    families.prepend(emoji);
    font.setFamilies(families);
    return font;
}

QString cjkFamilyWithWeights() {
    static const QString family = [] {
        // A sans-serif family for simplified Chinese, the interface's language, before any other.
        QString chosen;
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
            if (QFontDatabase::isPrivateFamily(candidate) || !hasBoldFace(candidate)) continue;
            const bool sans = candidate.contains(QLatin1String("Sans"), Qt::CaseInsensitive) &&
                              !candidate.contains(QLatin1String("Mono"), Qt::CaseInsensitive);
            if (sans && candidate.contains(QLatin1String("SC"))) return candidate;
            if (chosen.isEmpty() || sans) chosen = candidate;
        }
        return chosen;
    }();
    return family;
}

QFont withCjkWeights(QFont font) {
    const QString cjk = cjkFamilyWithWeights();
    if (cjk.isEmpty()) return font;
    // After the font's own families: Latin text keeps its face, and Qt takes each CJK character
    // from the first family that has it, which is this one unless the font's own has it.
    QStringList families = font.families();
    if (families.isEmpty()) families = {font.family()};
    if (!families.contains(cjk)) families.append(cjk);
    font.setFamilies(families);
    return font;
}

QString latinFamily() {
    static const QString family = [] {
        const auto isLatin = [](const QString& candidate) {
            const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(candidate);
            return systems.contains(QFontDatabase::Latin) && !systems.contains(QFontDatabase::SimplifiedChinese) &&
                   !systems.contains(QFontDatabase::Japanese);
        };
        if (const QString resolved = QFontInfo(QApplication::font()).family(); isLatin(resolved)) return resolved;
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::Latin)) {
            if (QFontDatabase::isPrivateFamily(candidate) || QFontDatabase::isFixedPitch(candidate)) continue;
            const bool sans = candidate.contains(QLatin1String("Sans"), Qt::CaseInsensitive) &&
                              !candidate.contains(QLatin1String("Mono"), Qt::CaseInsensitive);
            if (sans && isLatin(candidate)) return candidate;
        }
        return QString();
    }();
    return family;
}

QString fixedPitchFamily() {
    static const QString family = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (const QFontInfo resolved(font); resolved.fixedPitch()) return resolved.family();
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        if (const QFontInfo resolved(font); resolved.fixedPitch()) return resolved.family();
        for (const QString& candidate : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(candidate) || !QFontDatabase::isFixedPitch(candidate)) continue;
            if (candidate == colourEmojiFamily()) continue;
            return candidate;
        }
        return QFontInfo(font).family();
    }();
    return family;
}

QFont fixedPitchFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({fixedPitchFamily()});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return withCjkWeights(font);
}

QString monospacedCjkFamily() {
    static const QString family = [] {
        // Simplified Chinese, the interface's language, before the other CJK variants. Such a face
        // has characters of two widths, which the font database does not count as fixed pitch: its
        // name tells.
        QString chosen;
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
            if (QFontDatabase::isPrivateFamily(candidate) ||
                !candidate.contains(QLatin1String("Mono"), Qt::CaseInsensitive)) {
                continue;
            }
            if (candidate.contains(QLatin1String("SC"))) return candidate;
            if (chosen.isEmpty()) chosen = candidate;
        }
        return chosen;
    }();
    return family;
}

QFont codeFont() {
    QFont font = fixedPitchFont();
    const QString family = monospacedCjkFamily();
    if (family.isEmpty()) return font;
    // Its Latin too: a Latin face of another design has letters of another width than half a CJK
    // character.
    QStringList families = font.families();
    families.removeAll(family);
    families.prepend(family);
    font.setFamilies(families);
    return font;
}

QFont headlineFont() {
    QFont font = bodyFont();
    font.setBold(true);
    return font;
}

QFont titleFont() { return scaled(22.0 / 13.0); }

QFont atPixelSize(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return withCjkWeights(font);
}

QFont smallLabelFont() { return atPixelSize(QApplication::font(), 11); }

QColor secondaryColour() { return labelColour(0.5); }

QColor tertiaryColour() { return labelColour(0.26); }

QColor redColour() { return rgba(255, 59, 48); }

QColor yellowColour() { return rgba(255, 204, 0); }

QColor orangeColour() { return rgba(255, 149, 0); }

QColor greenColour() { return rgba(52, 199, 89); }

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

}  // namespace ui

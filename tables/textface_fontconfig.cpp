#include "systemfaces.h"

#include <fontconfig/fontconfig.h>

// The faces fontconfig gives a sans-serif Japanese text, in its order of preference; a few are
// enough to find one as wide as the design font (VL Gothic is monospaced, VL PGothic is not).
// Empty where no installed face covers Japanese.
QStringList systemJapaneseFamilies()
{
    static const QStringList names = [] {
        QStringList found;
        FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif:lang=ja"));
        if (!pattern)
            return found;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && found.size() < 4; ++i) {
                FcLangSet *langs = nullptr;
                FcChar8 *family = nullptr;
                if (FcPatternGetLangSet(sorted->fonts[i], FC_LANG, 0, &langs) != FcResultMatch
                    || FcLangSetHasLang(langs, reinterpret_cast<const FcChar8 *>("ja")) != FcLangEqual
                    || FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                    continue;
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(family));
                if (!found.contains(name))
                    found << name;
            }
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
        return found;
    }();
    return names;
}

/*
 * Holds order-book levels either as ready texts or as five raw 32-bit numbers, and formats a
 * number each time its text is asked for. `form_` decides which of the two stores counts, so every
 * change of content sets it too.
 */
#include "quote/LevelTexts.h"

#include <bit>

#include "runtime/FixedText.h"

void LevelTexts::setPrices(const std::array<float, kLevels>& prices) {
    form_ = Form::Prices;
    texts_.clear();
    for (std::size_t i = 0; i < kLevels; ++i) {
        // The bits are kept unchanged, so the float formatted later is exactly the one received.
        numbers_[i] = std::bit_cast<std::uint32_t>(prices[i]);
    }
}

void LevelTexts::setVolumes(const std::array<std::int32_t, kLevels>& volumes) {
    form_ = Form::Volumes;
    texts_.clear();
    for (std::size_t i = 0; i < kLevels; ++i) {
        numbers_[i] = static_cast<std::uint32_t>(volumes[i]);
    }
}

void LevelTexts::clear() {
    // Without the switch back to Texts, size() would still report five levels.
    form_ = Form::Texts;
    texts_.clear();
}

std::string LevelTexts::operator[](std::size_t i) const {
    char text[kFixedTextMax];
    switch (form_) {
        case Form::Prices:
            return {text, writeFixed6(text, std::bit_cast<float>(numbers_[i]))};
        case Form::Volumes:
            return {text, writeDecimal(text, static_cast<std::int32_t>(numbers_[i]))};
        case Form::Texts:
            break;
    }
    return texts_[i];
}

std::vector<std::string> LevelTexts::texts() const {
    if (form_ == Form::Texts) {
        return texts_;
    }
    std::vector<std::string> all;
    all.reserve(kLevels);
    for (std::size_t i = 0; i < kLevels; ++i) {
        all.push_back((*this)[i]);
    }
    return all;
}

bool LevelTexts::operator==(const LevelTexts& other) const {
    // Equal bits in the same form give equal texts, so no formatting is needed. Texts is excluded
    // because numbers_ may still hold values from an earlier form.
    if (form_ == other.form_ && form_ != Form::Texts && numbers_ == other.numbers_) {
        return true;
    }
    // Different numbers may still give the same texts (two prices within half a millionth).
    return sameTexts(other);
}

bool LevelTexts::operator==(const std::vector<std::string>& texts) const {
    return sameTexts(texts);
}

template <typename Texts>
bool LevelTexts::sameTexts(const Texts& texts) const {
    // Must come first: it keeps the index below inside both sides.
    if (size() != texts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != texts[i]) {
            return false;
        }
    }
    return true;
}

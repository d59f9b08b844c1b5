#pragma once
// The five order-book levels of a snapshot as texts: prices as "%f" texts, volumes as "%i" texts.
// A reply's levels are kept as the numbers they were read as and each text is made when it is
// read: a quote list refresh reads twenty levels a row and shows at most two of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class LevelTexts {
public:
    static constexpr std::size_t kLevels = 5;

    LevelTexts() = default;
    // Texts given as they are (a view's own rows, tests).
    LevelTexts(std::initializer_list<std::string> texts) : texts_(texts) {}
    LevelTexts(std::vector<std::string> texts) : texts_(std::move(texts)) {}

    // Five levels read from a reply, best first.
    void setPrices(const std::array<float, kLevels>& prices);
    void setVolumes(const std::array<std::int32_t, kLevels>& volumes);

    std::size_t size() const { return form_ == Form::Texts ? texts_.size() : kLevels; }
    bool empty() const { return size() == 0; }
    void clear();

    // The text of a level; i below size().
    std::string operator[](std::size_t i) const;
    std::string front() const { return (*this)[0]; }
    std::string back() const { return (*this)[size() - 1]; }
    std::vector<std::string> texts() const;

    // Equal when the texts are.
    bool operator==(const LevelTexts& other) const;
    bool operator==(const std::vector<std::string>& texts) const;

private:
    // Text by text, whatever either side keeps.
    template <typename Texts>
    bool sameTexts(const Texts& texts) const;

    enum class Form : std::uint8_t { Texts, Prices, Volumes };

    Form form_ = Form::Texts;
    std::array<std::uint32_t, kLevels> numbers_{};  // float bits or 32-bit integers, by form_
    std::vector<std::string> texts_;
};

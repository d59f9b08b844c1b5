#pragma once
// The text pictures every directly drawn table keeps, up to one bound for them all: the tables not
// shown keep nothing they will need soon, and a bound for each would let a dozen tables keep a dozen
// times as much. The texts of a quote list change all day: a count alone let a table keep tens of
// megabytes of prices long gone, so the bytes are bounded too. Past either bound the texts shown
// least recently go first: forgetting them all at once redrew every text on show and left the heap
// anywhere between empty and full of pictures, and freed in pieces the pictures that came after.

#include <QHash>
#include <QImage>
#include <QString>

#include <cstddef>
#include <list>

namespace ui::detail {

class TextPictures {
public:
    struct Key {
        QString text;
        double fontSize;
        QRgb color;
        int width;
        double ratio;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.fontSize, key.color, key.width, key.ratio);
        }
    };

    static constexpr qsizetype kBound = 8192;
    static constexpr std::size_t kByteBound = std::size_t(8) << 20;

    // At most `bound` texts and `byteBound` bytes of pictures.
    explicit TextPictures(qsizetype bound = kBound, std::size_t byteBound = kByteBound)
        : bound_(bound), byteBound_(byteBound) {}

    // The pictures all tables share.
    static TextPictures& shared();

    std::size_t bytes() const { return bytes_; }
    qsizetype texts() const { return index_.size(); }

    // Null for a text not seen before, which is noted; for a text seen before, its picture, null
    // until one is kept. Either way the text is now the one shown last.
    const QImage* find(const Key& key) {
        if (auto it = index_.constFind(key); it != index_.cend()) {
            order_.splice(order_.begin(), order_, *it);
            return &order_.front().picture;
        }
        add(key);
        return nullptr;
    }

    // Keeps the picture of a text, which is now the one shown last; it stays in its place until it
    // is the least recently shown of a full store.
    const QImage* keep(const Key& key, QImage picture) {
        if (auto it = index_.constFind(key); it != index_.cend()) {
            order_.splice(order_.begin(), order_, *it);
            bytes_ -= std::size_t(order_.front().picture.sizeInBytes());
        } else {
            add(key);
        }
        bytes_ += std::size_t(picture.sizeInBytes());
        order_.front().picture = std::move(picture);
        while (bytes_ > byteBound_ && order_.size() > 1)
            dropLast();
        return &order_.front().picture;
    }

    void forget() {
        index_.clear();
        order_.clear();
        bytes_ = 0;
    }

private:
    struct Entry {
        Key key;
        QImage picture;  // null while the text has been seen only once
    };
    using Order = std::list<Entry>;

    void add(const Key& key) {
        while (!order_.empty() && qsizetype(order_.size()) >= bound_)
            dropLast();
        order_.push_front({key, QImage()});
        index_.insert(key, order_.begin());
    }
    void dropLast() {
        bytes_ -= std::size_t(order_.back().picture.sizeInBytes());
        index_.remove(order_.back().key);
        order_.pop_back();
    }

    qsizetype bound_;
    std::size_t byteBound_;
    // The most recently shown first.
    Order order_;
    QHash<Key, Order::iterator> index_;
    std::size_t bytes_ = 0;
};

}  // namespace ui::detail

#pragma once
// The "Block check" page: a block header hashed twice through the engine,
// each field as given and as hashed, and the verdict against its target.

#include <QWidget>

#include "block_header/block_check.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace talvoren::forms {

class MineSection;

class BlockCheckPage : public QWidget {
    Q_OBJECT
public:
    explicit BlockCheckPage(QWidget* parent = nullptr);
    // reference: block 277316 with its own nonce; otherwise what is typed.
    void checkBlock(bool reference);
    // The "Mine" section below the check.
    MineSection* mineSection() const { return mine_; }

private:
    QWidget* buildResults();
    void showBlockCheck(const BlockCheckResult& r);

    QLineEdit* header_;
    QLineEdit* header_nonce_;
    QTableWidget* fields_;
    QPlainTextEdit* header_bytes_;
    QLineEdit* first_digest_;
    QLineEdit* second_digest_;
    QLineEdit* block_hash_;
    QLineEdit* target_;
    QLineEdit* zero_bits_;
    QLabel* verdict_;
    QLineEdit* difficulty_;
    QLineEdit* expected_hashes_;
    QPlainTextEdit* expected_time_;
    MineSection* mine_;
};

}  // namespace talvoren::forms

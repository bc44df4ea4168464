// A unit of storage work that ends with Commit or Rollback. The in-memory
// data set's transactions do nothing; a database store derives real ones.
#pragma once

namespace Vantrell::Merrow {

class Transaction {
public:
    Transaction() = default;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    virtual ~Transaction() = default;

    virtual void Commit() {}
    virtual void Rollback() {}
};

} // namespace Vantrell::Merrow

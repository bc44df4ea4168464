// The common base of a data set's record databases: it knows the data set
// that owns it.
#pragma once

class Context;

class MWDatabase {
public:
    explicit MWDatabase(Context& context)
        : mContext(context) {}
    MWDatabase(const MWDatabase&) = delete;
    MWDatabase& operator=(const MWDatabase&) = delete;

    Context& GetContext() const { return mContext; }

private:
    Context& mContext;
};

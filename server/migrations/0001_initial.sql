-- Players, their sign-in identities and access tokens, records, friends, and the short-lived state of
-- sign-ins in progress. The same text runs on SQLite and PostgreSQL: TEXT, INTEGER and BIGINT columns
-- only, identifiers made by the server, times in milliseconds since 1970 (UTC).

CREATE TABLE players (
    id TEXT PRIMARY KEY,
    created_at BIGINT NOT NULL,
    -- The identity shown for the player in friends' lists: the one last signed in with.
    display_service TEXT NOT NULL,
    display_subject TEXT NOT NULL
);

-- An account at a service; "subject" is the service's own id of it ("local:" + name for the stand-in
-- identities of the local provider).
CREATE TABLE identities (
    service TEXT NOT NULL,
    subject TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    picture_url TEXT NOT NULL,
    updated_at BIGINT NOT NULL,
    PRIMARY KEY (service, subject)
);
CREATE INDEX identities_player ON identities (player_id);
CREATE INDEX identities_subject ON identities (subject);

-- The server's own access tokens, bound to one identity; only hashes are kept. Twitter's token comes
-- with a token secret, checked the same way ("" for the other services).
CREATE TABLE access_tokens (
    token_hash TEXT PRIMARY KEY,
    secret_hash TEXT NOT NULL,
    service TEXT NOT NULL,
    subject TEXT NOT NULL,
    player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL,
    FOREIGN KEY (service, subject) REFERENCES identities (service, subject) ON DELETE CASCADE
);
CREATE INDEX access_tokens_expiry ON access_tokens (expires_at);

-- Accounts a player's identity is friends with (Facebook) or follows (Twitter), as the provider told at
-- the last sign-in, by the provider's ids: a friend who signs up later is found too.
CREATE TABLE friend_links (
    player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    service TEXT NOT NULL,
    subject TEXT NOT NULL,
    PRIMARY KEY (player_id, service, subject)
);
CREATE INDEX friend_links_subject ON friend_links (service, subject);

-- Friendships of the local provider's identities ("inkstride-server friends add"), by their subjects
-- ("local:" + name), both directions stored.
CREATE TABLE local_friends (
    subject TEXT NOT NULL,
    friend_subject TEXT NOT NULL,
    PRIMARY KEY (subject, friend_subject)
);

-- A player's best run of a level: one row per player and level, replaced only by a faster run.
CREATE TABLE records (
    id TEXT PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    world INTEGER NOT NULL,
    stage INTEGER NOT NULL,
    level INTEGER NOT NULL,
    level_time_us BIGINT NOT NULL,
    ghost TEXT NOT NULL,
    updated_at BIGINT NOT NULL,
    UNIQUE (player_id, world, stage, level)
);
CREATE INDEX records_level ON records (world, stage, level, level_time_us);

-- Uploads that carried an idempotency key: a repeated upload gets the first answer again.
CREATE TABLE upload_keys (
    player_id TEXT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    idempotency_key TEXT NOT NULL,
    run_digest TEXT NOT NULL,
    answer TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (player_id, idempotency_key)
);
CREATE INDEX upload_keys_age ON upload_keys (created_at);

-- Sign-in states by the SHA-256 of their text: when the server first saw each, and when a sign-in
-- was completed with it (each is accepted once).
CREATE TABLE sign_in_states (
    state_digest TEXT PRIMARY KEY,
    first_seen BIGINT NOT NULL,
    used_at BIGINT
);

-- Steps of a sign-in that wait for the browser to come back: a Twitter request token, an authorisation
-- code or verifier of the local provider. Found by the hash of the value the browser brings.
CREATE TABLE pending_sign_ins (
    key_hash TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    service TEXT NOT NULL,
    state_digest TEXT NOT NULL,
    user_id TEXT NOT NULL,
    -- What the next step needs: a local identity's name, or a provider secret sealed with the
    -- server's key.
    data TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX pending_sign_ins_expiry ON pending_sign_ins (expires_at);

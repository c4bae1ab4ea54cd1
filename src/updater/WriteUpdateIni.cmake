# Writes the default Update.ini into the program folder unless one is already there (an installed key or host is
# never overwritten). The publisher's private key never comes near the build: only the public key is a setting.
if(EXISTS "${OUT}")
    return()
endif()
file(WRITE "${OUT}" "[Update]\nHost=${HOST}\nPublicKey=${PUBLIC_KEY}\nTimeout=${TIMEOUT}\nMaxSize=${MAX_SIZE}\nDeadline=${DEADLINE}\n")
file(CHMOD "${OUT}" PERMISSIONS OWNER_READ OWNER_WRITE)

# cmake -DWEB_SOURCE=<server/web> -DHERO_SOURCE=<generated Hero folder> -DWEB_STAGE=<folder> -P StageWeb.cmake
# The leaderboard page as the server serves it: its own files plus the heroes' sprite sheets as
# avatars/<n>.png. Rebuilt whole, so a deleted file does not linger.
file(REMOVE_RECURSE ${WEB_STAGE})
file(COPY ${WEB_SOURCE}/ DESTINATION ${WEB_STAGE})
file(GLOB heroes ${HERO_SOURCE}/*.png)
file(COPY ${heroes} DESTINATION ${WEB_STAGE}/avatars)

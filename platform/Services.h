#pragma once
// The platform services that core and io reach. The application installs its
// Qt implementations at start; tests install fakes (see tests/support/Fakes.h).
// Every accessor returns a usable object: until something is installed, a
// headless default (messages go to standard error and questions answer No).
namespace platform {

class Messages;
class ImageDecoder;
class ProfileStore;
class GlTextures;
class FontCatalog;
class ProgressFactory;

Messages& messages();
ImageDecoder& imageDecoder();
ProfileStore& profile();
FontCatalog& fonts();
ProgressFactory& progressFactory();
// Null while no view has a GL context.
GlTextures* glTextures();

// Install an implementation (not owned); null restores the headless default.
void SetMessages(Messages* m);
void SetImageDecoder(ImageDecoder* d);
void SetProfile(ProfileStore* p);
void SetFonts(FontCatalog* f);
void SetProgressFactory(ProgressFactory* f);
void SetGlTextures(GlTextures* g);

}  // namespace platform

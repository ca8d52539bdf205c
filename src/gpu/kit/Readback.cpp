/*
 * Brings GPU textures and buffers to the CPU through read-back heaps. The texture readers record a
 * transition to copy-source and hand over to ReadTexture, which records the copy, waits for it and
 * maps the result. The mapped buffer then belongs to a TextureBytes, which unmaps it when
 * destroyed or assigned over, whereas ReadBuffer copies into a vector and unmaps at once. The wait
 * must come before the mapping, or the CPU could read bytes the GPU has not yet written.
 */
#include "gpu/kit/Readback.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/SampledTexture.h"

namespace QRVNativeInternal {

namespace {

// Maps a read-back buffer and copies its first `size` bytes out.
HRESULT CopyOut(ID3D12Resource* buffer, uint64_t size, const std::function<void(const uint8_t*)>& take) {
    const D3D12_RANGE range{0, static_cast<SIZE_T>(size)};
    void* mapped = nullptr;
    const HRESULT hr = buffer->Map(0, &range, &mapped);
    if (FAILED(hr)) return hr;
    if (mapped == nullptr) return E_FAIL;
    // The pointer is valid only during this call; `take` must copy what it needs and not keep it.
    take(static_cast<const uint8_t*>(mapped));
    const D3D12_RANGE nothingWritten{0, 0};
    buffer->Unmap(0, &nothingWritten);
    return S_OK;
}

}  // namespace

HRESULT ReadTexture(D3DExecutionKit& kit, ID3D12Resource* texture, uint32_t subresource, TextureBytes& out) {
    const D3D12_RESOURCE_DESC desc = texture->GetDesc();
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || desc.SampleDesc.Count > 1) return E_INVALIDARG;
    // Subresources are numbered mip first, then array slice, so this admits the first slice only:
    // with 10 mips, index 10 would be mip 0 of slice 1.
    if (subresource >= desc.MipLevels) return E_INVALIDARG;
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT rows = 0;
    UINT64 rowBytes = 0, totalBytes = 0;
    // Rows in the buffer are padded to 256-byte multiples. A 100 x 4 RGBA8 image has rowBytes 400
    // but RowPitch 512, and totalBytes is 3 × 512 + 400 = 1936, the last row being unpadded.
    kit.Device->GetCopyableFootprints(&desc, subresource, 1, 0, &footprint, &rows, &rowBytes, &totalBytes);
    ComPtr<ID3D12Resource> buffer;
    HRESULT hr = CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_READBACK, BufferDescription(totalBytes),
                                         D3D12_RESOURCE_STATE_COPY_DEST, nullptr, buffer);
    if (FAILED(hr)) return hr;

    // A list already recording is kept, so a transition the caller has just recorded stays ahead
    // of the copy.
    kit.EnsureRecording();
    D3D12_TEXTURE_COPY_LOCATION to{};
    to.pResource = buffer.Get();
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    to.PlacedFootprint = footprint;
    D3D12_TEXTURE_COPY_LOCATION from{};
    from.pResource = texture;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    from.SubresourceIndex = subresource;
    kit.List()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    hr = kit.ExecuteAndWait();
    if (FAILED(hr)) return hr;

    const D3D12_RANGE range{0, static_cast<SIZE_T>(totalBytes)};
    void* mapped = nullptr;
    hr = buffer->Map(0, &range, &mapped);
    if (FAILED(hr)) return hr;
    TextureBytes bytes;
    // Ownership passes only once Map has succeeded, since the destructor unmaps whatever buffer it
    // holds.
    bytes.Buffer = std::move(buffer);
    if (mapped == nullptr) return E_FAIL;  // the buffer is unmapped as `bytes` goes
    bytes.First = static_cast<const uint8_t*>(mapped) + footprint.Offset;
    bytes.RowPitch = footprint.Footprint.RowPitch;
    bytes.Width = footprint.Footprint.Width;
    // Block-compressed formats have fewer rows than texel lines: 64 x 64 BC1 gives 16 rows of
    // blocks. The smaller number keeps Row(y) inside the buffer for every y below Height.
    bytes.Height = std::min<uint32_t>(footprint.Footprint.Height, rows);
    bytes.RowBytes = static_cast<uint32_t>(rowBytes);
    bytes.Format = footprint.Footprint.Format;
    out = std::move(bytes);
    return S_OK;
}

TextureBytes& TextureBytes::operator=(TextureBytes&& other) noexcept {
    if (this == &other) return *this;
    // The old buffer is unmapped before its pointer is overwritten; the self-assignment test above
    // keeps this from discarding the bytes being moved. First stays valid after the move because
    // the mapping belongs to the resource, not to this object.
    Unmap();
    Buffer = std::move(other.Buffer);
    First = std::exchange(other.First, nullptr);
    RowPitch = std::exchange(other.RowPitch, 0);
    Width = std::exchange(other.Width, 0);
    Height = std::exchange(other.Height, 0);
    RowBytes = std::exchange(other.RowBytes, 0);
    Format = std::exchange(other.Format, DXGI_FORMAT_UNKNOWN);
    return *this;
}

void TextureBytes::Unmap() {
    // A held Buffer means a mapped one, so clearing it below makes a second call harmless.
    if (!Buffer) return;
    const D3D12_RANGE nothingWritten{0, 0};
    Buffer->Unmap(0, &nothingWritten);
    Buffer = nullptr;
    First = nullptr;
}

HRESULT ReadRenderTarget(D3DExecutionKit& kit, RenderTarget& target, uint32_t mip, TextureBytes& out) {
    // Refusing before the transition means a rejected call records nothing and leaves the target's
    // state alone.
    if (target.SampleCount > 1 || mip >= target.MipLevels) return E_INVALIDARG;
    kit.EnsureRecording();
    target.TransitionTo(kit, D3D12_RESOURCE_STATE_COPY_SOURCE);
    return ReadTexture(kit, target.Resource.Get(), mip, out);
}

HRESULT ReadSampledTexture(D3DExecutionKit& kit, SampledTexture& texture, uint32_t mip, TextureBytes& out) {
    if (mip >= texture.MipLevels) return E_INVALIDARG;
    kit.EnsureRecording();
    texture.TransitionTo(kit, D3D12_RESOURCE_STATE_COPY_SOURCE);
    return ReadTexture(kit, texture.Resource.Get(), mip, out);
}

HRESULT ReadPresentedBuffer(D3DExecutionKit& kit, TextureBytes& out) {
    ComPtr<ID3D12Resource> shown;
    // BufferCount is added first because the values are unsigned. With 3 buffers and CurrentBuffer
    // 0 this gives 2, whereas 0 - 1 would wrap to 4294967295, whose remainder is 0.
    const uint32_t index = (kit.CurrentBuffer + kit.BufferCount - 1) % kit.BufferCount;
    HRESULT hr = kit.Presentation->GetBuffer(index, shown);
    if (FAILED(hr)) return hr;
    kit.EnsureRecording();
    // The state is tracked in a local because kit.BackBuffer already wraps the next buffer.
    D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_PRESENT;
    TransitionResource(kit.List(), shown.Get(), state, D3D12_RESOURCE_STATE_COPY_SOURCE);
    hr = ReadTexture(kit, shown.Get(), 0, out);
    // Recorded even when the read failed, so the buffer does not stay in copy-source. It needs a
    // submission of its own, as ReadTexture has already submitted the copy; the read's failure is
    // reported ahead of this wait's.
    TransitionResource(kit.List(), shown.Get(), state, D3D12_RESOURCE_STATE_PRESENT);
    const HRESULT waited = kit.ExecuteAndWait();
    return FAILED(hr) ? hr : waited;
}

HRESULT ReadBuffer(D3DExecutionKit& kit, ID3D12Resource* source, uint64_t size, std::vector<uint8_t>& out) {
    ComPtr<ID3D12Resource> buffer;
    HRESULT hr = CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_READBACK, BufferDescription(size),
                                         D3D12_RESOURCE_STATE_COPY_DEST, nullptr, buffer);
    if (FAILED(hr)) return hr;
    kit.EnsureRecording();
    kit.List()->CopyBufferRegion(buffer.Get(), 0, source, 0, size);
    hr = kit.ExecuteAndWait();
    if (FAILED(hr)) return hr;
    // Filled apart from `out`, so a failed mapping leaves the caller's vector as it was.
    std::vector<uint8_t> bytes(size);
    hr = CopyOut(buffer.Get(), size, [&](const uint8_t* mapped) { std::memcpy(bytes.data(), mapped, size); });
    if (FAILED(hr)) return hr;
    out = std::move(bytes);
    return S_OK;
}

}  // namespace QRVNativeInternal

// Texture2D<float4> txSource : register(t0);
// SamplerState linearSampler : register(s0);
// float4 main(float4 Pos : SV_POSITION, float2 Tex : TEXCOORD0) : SV_TARGET0 {
//     float4 c = txSource.Sample(linearSampler, Tex, int2(-1, 0)) + txSource.Sample(linearSampler, Tex, int2(1, 0))
//              + txSource.Sample(linearSampler, Tex, int2(0, 1)) + txSource.Sample(linearSampler, Tex, int2(0, -1))
//              + 2 * txSource.Sample(linearSampler, Tex);
//     return c * 0.16666667;
// }
ps_5_0
.input SV_POSITION 0 v0 xyzw float position
.input TEXCOORD 0 v1 xy float none
.output SV_TARGET 0 o0 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.binding linearSampler sampler s0
.binding txSource texture t0
.stat
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_input_ps linear v1.xy
dcl_output o0.xyzw
dcl_temps 2
sample_aoffimmi_indexable(-1,0,0)(texture2d)(float,float,float,float) r0.xyzw, v1.xyxx, t0.xyzw, s0
sample_aoffimmi_indexable(1,0,0)(texture2d)(float,float,float,float) r1.xyzw, v1.xyxx, t0.xyzw, s0
add r0.xyzw, r0.xyzw, r1.xyzw
sample_aoffimmi_indexable(0,1,0)(texture2d)(float,float,float,float) r1.xyzw, v1.xyxx, t0.xyzw, s0
add r0.xyzw, r0.xyzw, r1.xyzw
sample_aoffimmi_indexable(0,-1,0)(texture2d)(float,float,float,float) r1.xyzw, v1.xyxx, t0.xyzw, s0
add r0.xyzw, r0.xyzw, r1.xyzw
sample_indexable(texture2d)(float,float,float,float) r1.xyzw, v1.xyxx, t0.xyzw, s0
mad r0.xyzw, r1.xyzw, l(2.0, 2.0, 2.0, 2.0), r0.xyzw
mul o0.xyzw, r0.xyzw, l(0.16666667, 0.16666667, 0.16666667, 0.16666667)
ret
